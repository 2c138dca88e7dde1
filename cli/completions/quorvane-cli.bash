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
    --limit | --wait | --position | --stop | --trail | --trail-percent | --take-profit | \
      --stop-loss | --quantity | --symbol)
      return
      ;;
  esac

  # The command is the first word that is not an option or an option's value.
  local command="" subcommand="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    case "$word" in
      -c | --config | --tif | --limit | --wait | --position | --stop | --trail | --trail-percent | \
        --take-profit | --stop-loss | --quantity | --symbol) ((i++)) ;;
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
        quote buy sell cancel modify close history locate"
      ;;
    buy | sell)
      words="-h --help --json --limit --stop --trail --trail-percent --take-profit --stop-loss
        --tif --preview --yes --wait"
      ;;
    cancel) words="-h --help --json --all --symbol --yes --wait" ;;
    modify) words="-h --help --json --quantity --limit --stop --yes --wait" ;;
    close) words="-h --help --json --all --position --yes --wait" ;;
    orders) words="-h --help --json --long --working" ;;
    positions) words="-h --help --json --long" ;;
    locate)
      if [[ -z "$subcommand" ]]; then
        words="-h --help --json request accept decline"
      else
        words="-h --help --json"
      fi
      ;;
    *) words="-h --help --json" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _quorvane_cli quorvane-cli
