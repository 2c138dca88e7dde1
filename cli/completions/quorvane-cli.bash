# bash completion for quorvane-cli

_quorvane_cli() {
  local cur prev
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD - 1]}"

  case "$prev" in
    -c | --config)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --tif)
      COMPREPLY=($(compgen -W "DAY GTC IOC FOK" -- "$cur"))
      return
      ;;
    --limit | --wait | --position)
      return
      ;;
  esac

  # The command is the first word that is not an option or an option's value.
  local command="" subcommand="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    case "$word" in
      -c | --config | --tif | --limit | --wait | --position) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z "$command" ]]; then
          command="$word"
        elif [[ "$command" == locate && -z "$subcommand" ]]; then
          subcommand="$word"
        fi
        ;;
    esac
  done

  local global_options="-h --help -V --version -c --config --json"
  local words
  case "$command" in
    "")
      words="$global_options status positions orders accounts probe-history search instrument
        quote buy sell cancel close history locate"
      ;;
    buy | sell) words="-h --help --json --limit --tif --preview --yes --wait" ;;
    cancel) words="-h --help --json --yes --wait" ;;
    close) words="-h --help --json --position --yes --wait" ;;
    locate)
      if [[ -z "$subcommand" ]]; then
        words="-h --help --json request accept decline"
      elif [[ "$subcommand" == accept ]]; then
        words="-h --help --json --yes"
      else
        words="-h --help --json"
      fi
      ;;
    *) words="-h --help --json" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _quorvane_cli quorvane-cli
