# Sourced by the man-page and completion checks: what quendrel-cli's own
# --help says, read generically, so that an option added to the program and
# not to the page or the completion is caught.
#
# help_subcommands <quendrel-cli>          the commands, one a line
# help_options <quendrel-cli> [command]    the option names, one a line
#   (-o and --output both, for "-o,--output FILE")

help_subcommands() {
  "$1" --help | awk '/^[A-Za-z].*:$/ { section = $0; next } section == "Subcommands:" && /^  [a-z]/ { print $1 }'
}

help_options() {
  local binary=$1
  shift
  "$binary" "$@" --help | awk '
    /^[A-Za-z].*:$/ { section = $0; next }
    section ~ /Options:$/ && /^  +-/ {
      n = split($1, names, ",")
      for (i = 1; i <= n; i++) {
        name = names[i]
        sub(/=.*/, "", name)
        if (name ~ /^-/) print name
      }
    }'
}
