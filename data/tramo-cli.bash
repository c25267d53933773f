# bash completion for tramo-cli
_tramo_cli() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  case $prev in
    -f|--forbid|-o|--output|--next|--waiting|--log|--page|--ca-file|--aria2|--curl-config|--tsv|--check-list|--session|--resume)
      COMPREPLY=($(compgen -f -- "$cur")); return ;;
    -e|--ext)
      COMPREPLY=($(compgen -W "all jpg gif exe htm sound wmv none .webp .avif" -- "${cur##*,}")); return ;;
    -l|--level|-t|--timeout|--port|--proxy|--proxy-port|--page-url)
      return ;;
  esac
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-l --level -t --timeout -e --ext -f --forbid --port --proxy --proxy-port
      --same-host --no-parent --once --https --ca-file --no-check-certificate --modern-html --modern-urls --sitemap --keep-alive --polite --wait --per-host --robots --retry-rate-limited --aria2 --curl-config --tsv --check --check-list --drop-broken --session --resume -o --output --next --waiting --crlf -q --quiet -v --verbose
      --log --page --page-url --version -h --help" -- "$cur"))
  fi
}
complete -o default -F _tramo_cli tramo-cli
