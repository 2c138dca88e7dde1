# bash completion for quorvane-cli

_quorvane_cli() {
  local cur prev
  cur="${COMP_WORDS[COMP_CWORD]}"
  prev="${COMP_WORDS[COMP_CWORD - 1]}"

  # --config=FILE. Bash cuts the word at "=" ("--config" "=" "FILE") unless
  # COMP_WORDBREAKS lacks it; then the reply keeps the option in front.
  if [[ "$cur" == --config=* ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -P --config= -- "${cur#--config=}"))
    return
  fi
  if [[ "$cur" == "=" && "$prev" == --config ]]; then
    cur="" prev="--config"
  elif [[ "$prev" == "=" && COMP_CWORD -ge 2 && "${COMP_WORDS[COMP_CWORD - 2]}" == --config ]]; then
    prev="--config"
  fi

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
      --stop-loss | --quantity | --symbol | --for)
      return
      ;;
  esac

  # The command is the first word that is not an option or an option's value.
  local command="" subcommand="" i word
  for ((i = 1; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    case "$word" in
      -c | --config | --tif | --limit | --wait | --position | --stop | --trail | --trail-percent | \
        --take-profit | --stop-loss | --quantity | --symbol | --for)
        # The value follows, after "=" when bash cut "--config=FILE" there.
        [[ "${COMP_WORDS[i + 1]}" == "=" ]] && ((i++))
        ((i++))
        ;;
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
  # The options of the top level are taken after a command as well.
  local command_options="-h --help -c --config --json"
  local words
  case "$command" in
    "")
      words="$global_options status positions orders accounts probe-history search instrument
        quote buy sell cancel modify close history fills locate tui watch"
      ;;
    buy | sell)
      words="$command_options --limit --stop --trail --trail-percent --take-profit --stop-loss
        --tif --preview --yes --wait"
      ;;
    cancel) words="$command_options --all --symbol --yes --wait" ;;
    modify) words="$command_options --quantity --limit --stop --yes --wait" ;;
    close) words="$command_options --all --position --yes --wait" ;;
    orders) words="$command_options --long --working" ;;
    positions) words="$command_options --long" ;;
    watch) words="$command_options --for" ;;
    locate)
      if [[ -z "$subcommand" ]]; then
        words="$command_options request accept decline"
      elif [[ "$subcommand" == accept ]]; then
        words="$command_options --yes"
      else
        words="$command_options"
      fi
      ;;
    *) words="$command_options" ;;
  esac
  COMPREPLY=($(compgen -W "$words" -- "$cur"))
}

complete -F _quorvane_cli quorvane-cli
