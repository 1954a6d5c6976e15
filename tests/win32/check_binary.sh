#!/usr/bin/env bash
# Checks of the Windows build that only the binaries can show:
#  1. ZandorexTZM.dll exports the four names, ordinals 1 to 4, module name
#     ZandorexTZM.dll, and imports no runtime DLL of the compiler.
#  2. Each export is one indirect jump; on 32-bit Windows every
#     implementation of every class removes its argument block (ret $4, $4,
#     $68, $16).
#  3. Each object file uses no instruction beyond its processor class, or
#     for a schedule's object (_ssse3, _sse41, _avx2, _avx512) its
#     instruction set; the binding runs those only where the processor has it.
#     On 64-bit Windows SSE2 is part of the base instruction set, which every
#     class may use; MMX registers stay in the MMX, SSE and SSE2 classes; no
#     aligned move of a 32- or 64-byte register addresses the stack, which
#     that ABI aligns to 16 bytes only. The frame's floating-point
#     environment (fp_environment.cpp, generic) saves and sets MXCSR on a
#     32-bit build too, which it does only on a processor with SSE.
#  4. No object of the library has a static initialiser: the loader's
#     process-attach notification is the only code run at load.
# Usage: check_binary.sh OBJDUMP DLL OBJECT_LIST_FILE
set -euo pipefail
objdump=$1
dll=$2
objects=$(cat "$3")
fail=0
complain() { echo "FAIL: $*" >&2; fail=1; }

case $("$objdump" -f "$dll") in
  *pei-x86-64*) bits=64 ;;
  *pei-i386*) bits=32 ;;
  *) echo "FAIL: $dll is neither a 32-bit nor a 64-bit x86 DLL" >&2; exit 1 ;;
esac

# --- 1. export and import tables -------------------------------------------
headers=$("$objdump" -p "$dll")
grep -Eq "^Name[[:space:]]+[0-9a-f]+ ZandorexTZM.dll$" <<<"$headers" || complain "module name is not ZandorexTZM.dll"
grep -q "Ordinal Base 1$" <<<"$headers" || complain "ordinal base is not 1"
exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/{t=1; next} t && NF==0{exit} t{print $NF}' <<<"$headers")
expected=$'tzmiDCT8x8Fwd_16s_C1I\ntzmiDCT8x8Inv_16s_C1I\ntzmiResize_8u_C3R\ntzmiYUV420ToRGB_8u_P3C3'
[ "$exports" = "$expected" ] || complain "exports are"$'\n'"$exports"
count=$(grep -c "+base\[" <<<"$headers" || true)
[ "$count" = 4 ] || complain "$count entries in the export address table"
imports=$(awk '/DLL Name:/{print toupper($3)}' <<<"$headers" | sort | tr '\n' ' ')
for dllName in $imports; do
  case $dllName in
    KERNEL32.DLL | USER32.DLL | MSVCRT.DLL) ;;
    *) complain "imports $dllName" ;;
  esac
done

# --- 2 and 3. per object ----------------------------------------------------
for obj in $objects; do
  name=$(basename "$obj")
  if "$objdump" -h "$obj" | grep -Eq '[[:space:]]\.(ctors|init_array)'; then
    complain "$name has a static initialiser"
  fi
  case $name in
    *_avx2.cpp.obj | *_avx512.cpp.obj) cls=avx ;;
    *_ssse3.cpp.obj | *_sse41.cpp.obj) cls=sse4 ;;
    *_sse2.cpp.obj) cls=sse2 ;;
    *_sse.cpp.obj) cls=sse ;;
    *_mmx.cpp.obj) cls=mmx ;;
    *) cls=generic ;;
  esac
  "$objdump" -d --no-show-raw-insn "$obj" | awk -v cls="$cls" -v obj="$name" -v bits="$bits" '
    BEGIN {
      # SSE3 and later, and every VEX-encoded instruction.
      beyondSse2 = "^(h(add|sub)p|addsubp|movddup|movs[hl]dup|lddqu|fisttp|monitor|mwait|pshufb|phadd|phsub|pmaddubsw|pmulhrsw|psign|pabs|palignr|pblend|ptest|pmins[bd]|pminu[dw]|pmaxs[bd]|pmaxu[dw]|pmovsx|pmovzx|pmuldq|pmulld|packusdw|pcmpeqq|pcmpgtq|pextr[bdq]|pinsr[bdq]|round[sp]|dpp|insertps|extractps|blendv|crc32|popcnt|pcmp[ei]str|v[a-z])"
    }
    function bad(msg) { printf "FAIL: %s (%s class): %s\n", obj, cls, msg; failed = 1 }
    function endfn() {
      if (fn != "" && want != "" && want != "export" && !sawret && lastop !~ /^jmp/)
        bad(fn " ends without ret $" want)
      fn = ""; want = ""
    }
    # Function labels: exports and, on 32-bit Windows, the class
    # implementations (stdcall, name@bytes).
    /^[0-9a-f]+ <.*>:$/ {
      label = $2; sub(/^</, "", label); sub(/>:$/, "", label)
      base = label; sub(/\.cold$/, "", base)
      if (base == fn) next  # the cold part of the same function
      endfn()
      if (label ~ (bits == 64 ? "^tzmi" : "^_tzmi")) { fn = label; want = "export"; sawret = 0; first = 1 }
      else if (bits == 64) next
      else if (base ~ /^__ZN3tzm(7generic|3mmx|3sse|4sse2)(9Dct8x8Fwd|9Dct8x8Inv|6Resize|11Yuv420ToRgb)E[^@]*@[0-9]+$/) {
        fn = base; want = base; sub(/.*@/, "", want); sawret = 0
        n = (base ~ /Dct8x8/) ? 4 : (base ~ /6Resize/) ? 68 : 16
        if (want != n) bad(fn " is declared with " want " argument bytes, expected " n)
        want = sprintf("0x%x", n); checked++
      } else if (base ~ /^__ZN3tzm(7generic|3mmx|3sse|4sse2)(9Dct8x8Fwd|9Dct8x8Inv|6Resize|11Yuv420ToRgb)E/)
        bad(base " is not __stdcall")
      next
    }
    /^ *[0-9a-f]+:\t/ {
      line = $0; sub(/^ *[0-9a-f]+:\t/, "", line)
      split(line, tok, /[ \t]+/)
      op = tok[1]; operands = line; sub(/^[^ \t]+[ \t]*/, "", operands)
      if (op ~ /^(rep|repz|repnz|repe|repne|lock|data16|addr16|notrack|bnd|ds|cs|ss|es)$/) {
        op = tok[2]; sub(/^[^ \t]+[ \t]*/, "", operands)
      }
      lastop = op
      if (want == "export") {
        if (first && !(op == "jmp" && operands ~ /^\*/)) bad(fn " does not start with an indirect jmp")
        first = 0
      } else if (want != "" && op ~ /^ret/) {
        sawret = 1
        if (operands != "$" want) bad(fn ": " op " " operands " (expected ret $" want ")")
      }
      # Instruction sets.
      xmm = operands ~ /%xmm/; mm = operands ~ /%mm[0-7]/
      if (cls != "avx" && operands ~ /%[yz]mm/) bad(line)
      if (op ~ /^vf(n?m(add|sub)|maddsub|msubadd)/) bad(line)  # no fused multiply-add anywhere
      if (bits == 64) {
        # The x86-64 base set includes SSE2 (and cmov): every class has it.
        if (cls == "generic" && mm) bad(line)
        if (cls != "avx" && cls != "sse4" && op ~ beyondSse2) bad(line)
        # The stack is aligned to 16 bytes only: no aligned 32- or 64-byte
        # move may address a stack slot directly.
        if (op ~ /^vmov(dqa(32|64)?|aps|apd)$/ && operands ~ /%[yz]mm/ && operands ~ /\(%r[sb]p[,)]/) bad(line)
        next
      }
      if (cls == "generic") {
        if (xmm || mm) bad(line)
        if (op ~ /^(ld|st)mxcsr$/ && obj == "fp_environment.cpp.obj") next
        if (op ~ /^(cmov|fcmov|fcomi|fucomi|emms|femms|fisttp|prefetch|sfence|lfence|mfence|clflush|movnti|ldmxcsr|stmxcsr|fxsave|fxrstor|rdtsc|rdpmc|sysenter)/) bad(line)
      }
      if (cls == "mmx" || cls == "sse") {
        if (op ~ /^(paddq|psubq|pmuludq|movdq2q|movq2dq|lfence|mfence|clflush|movnti|fisttp)/) bad(line)
        if (op ~ /^(femms|pf|pi2f|pavgusb|pmulhrw|pswapd)/) bad(line)
      }
      if (cls == "mmx") {
        if (xmm) bad(line)
        if (op ~ /^(pshufw|pinsrw|pextrw|pmovmskb|pminub|pmaxub|pminsw|pmaxsw|pavgb|pavgw|pmulhuw|psadbw|maskmovq|movntq|prefetch|sfence|ldmxcsr|stmxcsr)/) bad(line)
      }
      if (cls == "sse" && xmm) {
        if (op !~ /^(movaps|movups|movss|movlps|movhps|movlhps|movhlps|addps|addss|subps|subss|mulps|mulss|divps|divss|sqrtps|sqrtss|rcpps|rcpss|rsqrtps|rsqrtss|maxps|maxss|minps|minss|andps|andnps|orps|xorps|cmp[a-z]*p?s|comiss|ucomiss|shufps|unpckhps|unpcklps|cvtpi2ps|cvtps2pi|cvttps2pi|cvtsi2ss[l]?|cvtss2si|cvttss2si|movmskps|movntps)$/) bad(line)
      }
      if (cls == "sse2") {
        if (op ~ beyondSse2) bad(line)
      }
    }
    END {
      endfn()
      if (checked) printf "%s: %d implementation(s) remove their arguments\n", obj, checked
      exit failed
    }
  ' || fail=1
done

if [ "$fail" -ne 0 ]; then
  echo "check_binary: FAILED" >&2
  exit 1
fi
if [ "$bits" = 32 ]; then
  echo "check_binary: exports, imports, argument blocks and instruction sets are as they should be"
else
  echo "check_binary: exports, imports and instruction sets are as they should be"
fi
