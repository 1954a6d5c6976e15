#!/bin/sh
# Runs an x86-64 program on the processor model TZM_QEMU_CPU (Nehalem-v2 by default).
exec qemu-x86_64 -cpu "${TZM_QEMU_CPU:-Nehalem-v2}" "$@"
