#!/usr/bin/env bash
# Style checks of CI:
# - formatting: every tracked .cpp and .h file as .clang-format has it (no drift allowed);
# - names: no T prefix on a type of ours and no numbered designer names (Panel1, a ...Click
#   handler with a digit), which clang-tidy's naming check cannot forbid;
# - clang-tidy (.clang-tidy) on the files a landing changes: the changed .cpp files and the
#   .cpp file beside each changed .h, as far as the build knows them. It uses the build's
#   compile_commands.json (build/, made by tools/test.sh).
# The changes are those since LB_TIDY_BASE when it is set, else since HEAD~1, the newest
# commit. LB_TIDY_BASE=all, or a base this clone lacks (a first commit, a clone of depth 1),
# checks every file. CI takes the commit named in .ci/tidy-checked, whose files were all
# checked, so a landing of many commits is checked whole without parsing every file again
# (clang-tidy costs several seconds per file); after a check of every file finds nothing,
# that file may name the commit checked.
# Expects the packages of tools/install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
echo "formatting: no drift"

# A type named T<Word>, or a designer's numbered widget or handler ("QAction *Hilfe2 =",
# "void ber1Click()"). Types of other libraries keep their names; ours say what they are.
designer='^\s*(class|struct|union|enum( class| struct)?|namespace)\s+T[A-Z][a-z]\w*'
designer+='|\busing\s+T[A-Z][a-z]\w*\s*=|\btypedef\s.*\bT[A-Z][a-z]\w*\s*;'
designer+='|\b[A-Za-z]+[0-9]+Click\b|\bQ[A-Z][A-Za-z]*\s*\*\s*[A-Za-z]+[0-9]+\s*(=|;|\{)'
if git grep -nE "$designer" -- '*.cpp' '*.h'; then
  echo "names: a T prefix or a numbered designer name (above); name it after what it is" >&2
  exit 1
fi
echo "names: no designer names"

[ -f build/compile_commands.json ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
base=${LB_TIDY_BASE:-HEAD~1}
if [ "$base" != all ] && git rev-parse --verify --quiet "$base^{commit}" >/dev/null; then
  changed=$(git diff --name-only --diff-filter=d "$base" -- '*.cpp' '*.h')
  echo "clang-tidy: files changed since $(git rev-parse --short "$base")"
else
  changed=$(git ls-files '*.cpp' '*.h')
  echo "clang-tidy: every file"
fi
files=()
for f in $changed; do
  cpp=${f%.h}
  cpp=${cpp%.cpp}.cpp
  if grep -qF "\"file\": \"$PWD/$cpp\"" build/compile_commands.json; then
    files+=("$cpp")
  fi
done
if [ ${#files[@]} -eq 0 ]; then
  echo "clang-tidy: nothing to check"
  exit 0
fi
mapfile -t files < <(printf '%s\n' "${files[@]}" | sort -u)
# The sources the build generates (moc) must exist before their includers are read.
cmake --build build -j"$(nproc)" >/dev/null
status=0
printf '%s\n' "${files[@]}" | xargs -P"$(nproc)" -n 4 clang-tidy -p build --quiet >build/clang-tidy.log 2>&1 || status=$?
grep -vE '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter|^Error while processing' build/clang-tidy.log || true
if [ "$status" -ne 0 ]; then
  echo "clang-tidy: findings (above) in the changed files" >&2
  exit 1
fi
echo "clang-tidy: no findings in ${#files[@]} files"
