# bash completion for zanthery-cli                          -*- shell-script -*-

# The format names of 'zanthery-cli --help', in its order; those after the bar are written only.
_zanthery_cli_formats="bin prg hex ihex mos tim srec apple1 kim crt dos33 amsdos tek xtek ascii | asm carray vmem mif coe"

_zanthery_cli() {
  local cur prev words cword split
  _init_completion -s || return

  case $prev in
    -f | --from)
      COMPREPLY=($(compgen -W "${_zanthery_cli_formats%%|*}" -- "$cur"))
      return
      ;;
    -t | --to)
      COMPREPLY=($(compgen -W "${_zanthery_cli_formats/|/}" -- "$cur"))
      return
      ;;
    -o | --output-dir)
      _filedir -d
      return
      ;;
    --exec)
      COMPREPLY=($(compgen -W "keep" -- "$cur"))
      return
      ;;
    --overlap)
      COMPREPLY=($(compgen -W "first last" -- "$cur"))
      return
      ;;
    --basic-stub)
      COMPREPLY=($(compgen -W "c64 c128 vic20 vic20+3k vic20+8k pet plus4 x16" -- "$cur"))
      return
      ;;
    --swap | --lanes)
      COMPREPLY=($(compgen -W "2 4" -- "$cur"))
      return
      ;;
    --asm-style)
      COMPREPLY=($(compgen -W "64tass acme ca65 z80" -- "$cur"))
      return
      ;;
    --chip | --mirror)
      COMPREPLY=($(compgen -W "2708 2716 2732 2764 27128 27256 27512" -- "$cur"))
      return
      ;;
    -s | --start | -i | --tape-id | -d | --define | --offset | --crop | --exclude | --fill)
      return
      ;;
    --address-width)
      COMPREPLY=($(compgen -W "16 24 32" -- "$cur"))
      return
      ;;
    --line-bytes | --patch | --unfill | --checksum | --header | --crt-name)
      return
      ;;
  esac
  $split && return

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '-f --from= -t --to= -s --start= -i --tape-id= -d --define= --asm-style= -o
      --output-dir= -m --merge --overlap= --offset= --crop= --exclude= --join --fill= --chip=
      --mirror= --basic-stub= --patch= --unfill= --swap= --checksum= --lanes= --join-lanes
      --exec= --no-exec --line-bytes= --crlf --address-width= --no-header --no-count --header=
      --crt-name= --info --diff --json --hashes -y --yes --sync --strict -q
      --quiet -h --help -V --version' -- "$cur"))
    [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    return
  fi
  _filedir
} &&
  complete -F _zanthery_cli zanthery-cli
