#!/usr/bin/env bash
# Lists every include of a header that lives in a higher folder than the file
# that includes it, in the folder order of Corvanta/CMakeLists.txt (lowest
# first). Prints nothing and exits 0 when every include points down.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/../Corvanta"
mapfile -t order < <(sed -n '/^foreach(subsystem/,/)/p' CMakeLists.txt | tr -d '()' | grep -v foreach | awk '{print $1}' | sed '/^$/d')
declare -A rank home
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
while read -r header; do home[$(basename "$header")]=${header%%/*}; done < <(find . -name '*.h' | sed 's|^\./||')
found=0
while read -r file; do
    folder=${file%%/*}
    [ -n "${rank[$folder]:-}" ] || continue
    while read -r included; do
        target=${home[$(basename "$included")]:-}
        [ -n "$target" ] && [ -n "${rank[$target]:-}" ] || continue
        if [ "${rank[$target]}" -gt "${rank[$folder]}" ]; then
            echo "upward: $file includes $included ($target)"
            found=1
        fi
    done < <(grep -ho '#include "[^"]*"' "$file" | sed 's/#include "\(.*\)"/\1/')
done < <(find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||')
exit $found
