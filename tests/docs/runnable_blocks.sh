#!/usr/bin/env bash
# Runs every code block marked runnable in README.md, docs/*.md and
# data/README.md: a fenced block whose opening line is exactly "```sh runnable".
#
# Each block runs in bash (-e, -o pipefail) in a scratch directory of its own
# that looks like the repository to it: a clean copy of data/ (the files git
# tracks or would track, so nothing a run left there), a copy of tools/, and
# build/ standing for the build directory given. Standard input is empty, so
# a program that waits for typed answers ends with an error. A block fails
# when one of its commands exits non-zero, or when a command names a file
# (a word with a "/" or an extension, or the input of "<") that does not
# exist where the command runs. Output files ("> name") need not exist.
#
#   tests/docs/runnable_blocks.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The checks run inside each block, before every command (a DEBUG trap):
# the words of the command as bash will run it, before expansion.
cat > "$work/check.sh" <<'CHECK'
names_exist() {
  local -a words
  read -r -a words <<<"$1"
  local word output=0
  for word in "${words[@]}"; do
    if [ $output = 1 ]; then output=0; continue; fi
    case $word in
      '>' | '>>' | '2>' | '&>') output=1; continue ;;
      '<') continue ;;
      '>'* | '2>'* | '&>'* | -* | *'$'* | *'`'* | *'*'* | *'?'* | *'&'* | *'='* | *'|'* | *'\'* | '#'*) continue ;;
    esac
    word=${word#<}
    word=${word//\"/}
    word=${word//\'/}
    case $word in
      */* | *.[A-Za-z]*) ;;
      *) continue ;;
    esac
    if [ ! -e "$word" ]; then
      echo "no such file: $word (in $PWD, named by: $1)" >&2
      exit 3
    fi
  done
}
set -eE -o pipefail
trap 'names_exist "$BASH_COMMAND"' DEBUG
trap 'echo "exit status $? from: $BASH_COMMAND" >&2' ERR
CHECK

# Blocks of one document: "<first line number> <text file>", one a line.
extract() {
  local doc=$1 out=$2
  awk -v out="$out" '
    !inside && $0 == "```sh runnable" { inside = 1; n++; start = NR + 1;
                                        file = out "/" n; print start, file; next }
    inside && /^```/ { inside = 0; close(file); next }
    inside { print > file }
  ' "$doc"
}

clean_data() {
  local dest=$1
  if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard data |
      xargs -0 cp --parents -t "$dest")
  else
    cp -r "$source_dir/data" "$dest/"
  fi
}

passed=0
failed=0
for doc in README.md docs/*.md data/README.md; do
  [ -f "$source_dir/$doc" ] || continue
  blocks=$work/blocks/$doc
  mkdir -p "$blocks"
  while read -r line block; do
    root=$work/run
    rm -rf "$root" && mkdir -p "$root"
    clean_data "$root"
    cp -r "$source_dir/tools" "$root/"
    ln -s "$build_dir" "$root/build"
    cat "$work/check.sh" "$block" > "$work/script.sh"
    if (cd "$root" && timeout 300 bash "$work/script.sh" </dev/null >"$work/out" 2>&1); then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "FAILED: $doc, the block from line $line:"
      sed 's/^/    /' "$block"
      echo "  its output (last lines):"
      tail -n 20 "$work/out" | sed 's/^/    /'
    fi
  done < <(extract "$source_dir/$doc" "$blocks")
done
echo "runnable blocks: $passed passed, $failed failed"
[ $((passed + failed)) -gt 0 ] || { echo "no runnable block found"; exit 1; }
[ $failed -eq 0 ]
