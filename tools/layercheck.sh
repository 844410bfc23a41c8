#!/usr/bin/env bash
# Lists every include of a header that lives in a folder above the includer's.
cd "${1:-$(dirname "${BASH_SOURCE[0]}")/..}"
order=(service_client model_and_stream kit chat_engine accounts assistance conversation_ui matters_vault dashboard_billing app_shell)
declare -A rank; i=0; for o in "${order[@]}"; do rank[$o]=$i; i=$((i+1)); done
declare -A home; for f in $(cd Corvanta && find . -name '*.h' | sed 's|^\./||'); do home[$(basename $f)]=${f%%/*}; done
for f in $(cd Corvanta && find . -name '*.h' -o -name '*.cpp' | sed 's|^\./||'); do
  d=${f%%/*}
  grep -ho '#include "[^"]*"' Corvanta/$f | sed 's/#include "\(.*\)"/\1/' | while read h; do
    hd=${home[$(basename $h)]}; [ -z "$hd" ] && continue
    [ "${rank[$hd]}" -gt "${rank[$d]}" ] && echo "UPWARD: $f includes $h ($hd)"
  done
done; true
