#!/usr/bin/env bash
# Checks that every folder of Corvanta/ uses only its own layer and the layers
# below it, in the folder order of Corvanta/CMakeLists.txt (lowest first):
#   - a C++ file includes no header of a higher folder;
#   - a target links no target of a higher folder (target_link_libraries);
#   - a QML file imports no QML module of a higher folder.
# Prints each breach and exits 1; prints nothing and exits 0 when all point down.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../Corvanta"
mapfile -t order < <(sed -n '/^foreach(subsystem/,/)/p' CMakeLists.txt | tr -d '()' | grep -v foreach | awk '{print $1}' | sed '/^$/d')
declare -A rank home owner module
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
while read -r header; do home[$(basename "$header")]=${header%%/*}; done < <(find . -name '*.h' | sed 's|^\./||')

# The command calls of a CMakeLists.txt, one per line, comments dropped.
calls() { sed 's/#.*//' "$1" | tr '\n' ' ' | sed 's/)/)\n/g'; }

# Which folder declares each target (a QML module's plugin with it), and each QML module's URI.
for folder in "${order[@]}"; do
    [ -f "$folder/CMakeLists.txt" ] || continue
    while read -r target; do
        owner[$target]=$folder
        owner[${target}plugin]=$folder
    done < <(calls "$folder/CMakeLists.txt" | sed -n 's/^ *\(add_library\|qt_add_qml_module\|qt_add_executable\|add_executable\)( *\([A-Za-z0-9_]*\).*/\2/p')
    while read -r uri; do module[$uri]=$folder; done < <(calls "$folder/CMakeLists.txt" | grep -o 'URI  *[A-Za-z.]*' | awk '{print $2}')
done

found=0
breach() {
    echo "$1"
    found=1
}

# Includes.
while read -r file; do
    folder=${file%%/*}
    [ -n "${rank[$folder]:-}" ] || continue
    while read -r included; do
        target=${home[$(basename "$included")]:-}
        [ -n "$target" ] && [ -n "${rank[$target]:-}" ] || continue
        [ "${rank[$target]}" -le "${rank[$folder]}" ] || breach "upward include: $file includes $included ($target)"
    done < <(grep -ho '#include "[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||')

# Links.
for folder in "${order[@]}"; do
    [ -f "$folder/CMakeLists.txt" ] || continue
    while read -r linked; do
        target=${owner[$linked]:-}
        [ -n "$target" ] || continue
        [ "${rank[$target]}" -le "${rank[$folder]}" ] || breach "upward link: $folder/CMakeLists.txt links $linked ($target)"
    done < <(calls "$folder/CMakeLists.txt" | grep '^ *target_link_libraries(' | sed 's/^ *target_link_libraries( *[^ ]*//' | tr -s ' ()' '\n' | sed '/^$/d')
done

# QML imports.
while read -r file; do
    folder=${file%%/*}
    [ -n "${rank[$folder]:-}" ] || continue
    while read -r uri; do
        target=${module[$uri]:-}
        [ -n "$target" ] || continue
        [ "${rank[$target]}" -le "${rank[$folder]}" ] || breach "upward import: $file imports $uri ($target)"
    done < <(sed -n 's/^ *import  *\(Corvanta[A-Za-z.]*\).*/\1/p' "$file")
done < <(find . -name '*.qml' | sed 's|^\./||')
exit $found
