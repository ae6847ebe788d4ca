# Sourced by the benchmark scripts: the arithmetic their reports share.

# Evaluates an awk expression, e.g. calc "$a / $b", to six decimals.
calc() { awk "BEGIN {printf \"%.6f\", $1}"; }
# The middle one of the numbers given (the upper middle of an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
