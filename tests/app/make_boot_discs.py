#!/usr/bin/env python3
"""Builds the test discs of the boot runs: BOOT_BIN OUT_DIR.

OUT_DIR/disc has an IP.BIN naming 1ST_READ.BIN (the boot file); OUT_DIR/nofile names a file
the filesystem does not hold.
"""
import os
import shutil
import subprocess
import sys

boot, out = sys.argv[1], sys.argv[2]
here = os.path.dirname(os.path.abspath(__file__))
script = os.path.join(here, "..", "console", "disc", "make_test_disc.sh")
tree = os.path.join(out, "tree")
shutil.rmtree(out, ignore_errors=True)
os.makedirs(tree)
shutil.copyfile(boot, os.path.join(tree, "1ST_READ.BIN"))
for name, boot_name in (("disc", "1ST_READ.BIN"), ("nofile", "NOFILE.BIN")):
    ip = bytearray(0x8000)
    ip[0:16] = b"SEGA SEGAKATANA "
    ip[0x60:0x70] = boot_name.ljust(16).encode()
    ip_path = os.path.join(out, name + ".ip.bin")
    with open(ip_path, "wb") as f:
        f.write(ip)
    subprocess.run(["bash", script, ip_path, tree, os.path.join(out, name)], check=True,
                   stdout=subprocess.DEVNULL)
