# Running 32-bit x86 programs on a machine whose kernel may run none; sourced, not run.
#
# Where the kernel cannot, start_i386_emulation registers a binfmt_misc entry of its own
# that hands i386 ELF programs to qemu-i386-static, and stop_i386_emulation removes
# exactly that entry again (and unmounts binfmt_misc if it mounted it and nothing else is
# registered there); entries that others made are never touched. The emulated processor
# has no AVX2 (the emulator executes some AVX2 instructions wrongly), so only the plain
# forms run under it.

source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"

export QEMU_CPU=max,-avx2
# The address space a 32-bit kernel gives a process, 3 GiB: with the emulator's default
# of the whole 4 GiB, wine's 32-bit loader fails to map its shared user data page.
export QEMU_RESERVED_VA=0xc0000000

binfmt_dir=/proc/sys/fs/binfmt_misc
i386_entry=""
i386_mounted_binfmt=false

# Whether an i386 program runs here: the i386 dynamic loader is one.
i386_code_runs() { /lib/ld-linux.so.2 --version >/dev/null 2>&1; }

# Makes i386 programs run, registering the emulator when the kernel cannot run them.
start_i386_emulation() {
  i386_code_runs && return 0
  local emulator
  emulator=$(command -v qemu-i386-static) || { echo "qemu-i386-static not found" >&2; return 1; }
  if [ ! -e "$binfmt_dir/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt_dir" || return 1
    i386_mounted_binfmt=true
  fi
  # ELF, 32-bit, little-endian, an executable or a shared object (PIE), machine i386.
  local magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
  local mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
  local name=segue-i386-$$
  # O: the emulator gets the program open; P: it gets the program's own argv[0];
  # F: the emulator is opened now, so it is found from any mount namespace.
  printf '%s' ":$name:M::$magic:$mask:$emulator:OPF" >"$binfmt_dir/register" || return 1
  i386_entry=$binfmt_dir/$name
  echo "registered $i386_entry: i386 programs run under $emulator"
  i386_code_runs || { echo "i386 programs still do not run" >&2; return 1; }
}

# Undoes what start_i386_emulation did, and nothing else.
stop_i386_emulation() {
  if [ -n "$i386_entry" ] && [ -e "$i386_entry" ]; then
    echo -1 >"$i386_entry" && echo "removed $i386_entry"
  fi
  i386_entry=""
  if $i386_mounted_binfmt; then
    local others
    others=$(find "$binfmt_dir" -mindepth 1 -maxdepth 1 ! -name register ! -name status | head -n1)
    [ -z "$others" ] && umount "$binfmt_dir"
    i386_mounted_binfmt=false
  fi
}
