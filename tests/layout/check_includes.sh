#!/usr/bin/env bash
# Fails on an include that reaches up the dependency order, naming the file and the rule.
#   Layers: engine <- net, platform <- game. engine includes only engine; net and platform include
#   engine and themselves; no layer source includes the game.
#   Game headers: a header in src/game/<domain>/ includes only its own domain and domains earlier in
#   GAME_ORDER. A game .cpp may include any game header.
set -u
src=${1:-$(dirname "$0")/../../src}
GAME_ORDER="core sdk ui character items weapons world bots match netgame hud frontend effects content session"

rank() {
  local i=0 d
  for d in $GAME_ORDER; do
    [ "$d" = "$1" ] && { echo $i; return; }
    i=$((i + 1))
  done
  echo -1
}

fail=0
report() { echo "$1: includes \"$2\": $3"; fail=1; }

layer_allows() {  # layer, included top folder
  case "$1:$2" in
    engine:engine | net:engine | net:net | platform:engine | platform:platform) return 0 ;;
    game:engine | game:net | game:platform | game:game) return 0 ;;
  esac
  return 1
}

while IFS= read -r file; do
  rel=${file#"$src"/}
  layer=${rel%%/*}
  while IFS= read -r inc; do
    top=${inc%%/*}
    [ "$top" = "$inc" ] && continue  # same-folder include without a path
    case "$top" in engine | net | platform | game) ;; *) continue ;; esac
    if ! layer_allows "$layer" "$top"; then
      report "$rel" "$inc" "the $layer layer may not include $top/"
      continue
    fi
    if [ "$layer" = game ] && [ "$top" = game ] && [[ "$rel" == *.h ]]; then
      own=$(echo "$rel" | cut -d/ -f2)
      target=$(echo "$inc" | cut -d/ -f2)
      ro=$(rank "$own")
      rt=$(rank "$target")
      if [ "$ro" -lt 0 ]; then
        report "$rel" "$inc" "game/$own/ is not a known domain (order: $GAME_ORDER)"
      elif [ "$rt" -lt 0 ]; then
        report "$rel" "$inc" "game/$target/ is not a known domain (order: $GAME_ORDER)"
      elif [ "$rt" -gt "$ro" ]; then
        report "$rel" "$inc" "a game/$own/ header may include only game/$own/ and domains before it ($GAME_ORDER); move the include into the .cpp or the type down"
      fi
    fi
  done < <(sed -n -E 's/^[[:space:]]*#[[:space:]]*include[[:space:]]+"([^"]+)".*/\1/p' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$fail" = 0 ]; then echo "include order: ok"; fi
exit $fail
