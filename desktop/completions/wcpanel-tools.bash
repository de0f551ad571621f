# Completion of the commands of wcreg, wcsim, wcoid, wcmsg and wcctl.
_wcpanel_tools() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} words=""
  case "$prev" in
    --hkcu|--hklm|--scenario|--socket|import) COMPREPLY=($(compgen -f -- "$cur")); return ;;
  esac
  case "${COMP_WORDS[0]##*/}" in
    wcreg) words="export import get set delete list --hkcu --hklm --help --version" ;;
    wcsim) words="serve list plug unplug radio hang wake add-network remove-network add-station remove-station signal zeroconf raw --scenario --socket --help --version" ;;
    wcoid) words="list query set --socket --scenario --help --version" ;;
    wcmsg) words="shutdown send --help --version" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _wcpanel_tools wcreg wcsim wcoid wcmsg

# wcctl: its commands, then what each takes (profile names from the running program).
_wcctl() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cmd="" i words=""
  for ((i = 1; i < COMP_CWORD; i++)); do
    case "${COMP_WORDS[i]}" in --*) ;; *) cmd="${COMP_WORDS[i]}"; break ;; esac
  done
  case "$cmd" in
    "") words="status networks profiles connect rescan radio show watch notifications --json --help --version" ;;
    connect)
      if [ "$prev" = connect ]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(wcctl profiles 2>/dev/null)" -- "$cur"))
        return
      fi
      words="--timeout" ;;
    radio) [ "$prev" = radio ] && words="on off" ;;
    watch) words="--count --json" ;;
    notifications)
      if [ "$prev" = notifications ]; then
        words="connected lost wep-key radio-off card-inserted card-removed apply-failed"
      else
        words="on off"
      fi ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}
complete -F _wcctl wcctl
