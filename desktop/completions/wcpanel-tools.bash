# Completion of the commands of wcreg, wcsim, wcoid and wcmsg.
_wcpanel_tools() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=""
  case "$prev" in
    --hkcu|--hklm|--scenario|--socket|import) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  case "${COMP_WORDS[0]##*/}" in
    wcreg) words="export import get set delete list --hkcu --hklm --help" ;;
    wcsim) words="serve list plug unplug radio hang wake add-network remove-network add-station remove-station signal zeroconf raw --scenario --socket --help" ;;
    wcoid) words="list query set --socket --scenario --help" ;;
    wcmsg) words="shutdown send --help" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _wcpanel_tools wcreg wcsim wcoid wcmsg
