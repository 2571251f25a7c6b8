#!/usr/bin/env python3
"""gen_many: writes the "many of everything" shapes, the maps whose size is mostly count.

    bench/gen_many.py SHAPE N OUTDIR

Shapes (each writes OUTDIR/map.conf and OUTDIR/opcclient.conf, ASCII with CR LF unless said):
  devices   N one-tag lines, each naming a device of its own, spread over 50 servers
            (N = 5,000,000: about 380 MB)
  empty-lf  N empty lines ending in LF alone
  empty-crlf  N empty lines ending in CR LF
  servers   an opcclient.conf registering N servers (N = 200,000: about 36 MB), and a map
            whose tags use every second of them, so that half are unused
  script    a map of N devices as `devices` writes it, and OUTDIR/edits.txt renaming each of
            them once (N edits, all on references of their own)
  moves     a map of N devices as `devices` writes it, and OUTDIR/edits.txt moving each of them
            once to the next server (srv1 to srv2, ..., srv50 to srv1), so that no server is
            ever left without devices

The output depends only on SHAPE and N.
"""
import os
import sys

CLASS_ID = "{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}"
CAT_ID = "{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}"
SERVERS = 50


def host(i):
    return "srv%d" % (i + 1)


def write_config(path, hosts):
    with open(path, "w", newline="\n", encoding="ascii") as out:
        out.write('<?xml version="1.0" encoding="UTF-8"?>\n')
        out.write('<opcclient OnlineTimeout="30" Version="2.4">\n  <opc_da_server_list>\n')
        for h in hosts:
            out.write('    <server host="%s" catid="%s" clsid="%s" enabled="1" '
                      'reconnect="5000">\n      <authInfo>operator</authInfo>\n    </server>\n'
                      % (h, CAT_ID, CLASS_ID))
        out.write('  </opc_da_server_list>\n</opcclient>\n')


def device_line(i):
    return "Lamp|Tag|:|DA.[%s{%s}].Device%07d.State|\r\n" % (
        host(i % SERVERS), CLASS_ID[1:-1], i + 1)


def write_devices(outdir, n):
    with open(os.path.join(outdir, "map.conf"), "w", newline="", encoding="ascii") as out:
        out.write("[Map]\r\nName=many devices\r\n")
        chunk = []
        for i in range(n):
            chunk.append(device_line(i))
            if len(chunk) == 100000:
                out.write("".join(chunk))
                chunk = []
        out.write("".join(chunk))
    write_config(os.path.join(outdir, "opcclient.conf"), [host(i) for i in range(SERVERS)])


def write_empty(outdir, n, end):
    with open(os.path.join(outdir, "map.conf"), "wb") as out:
        block = end * 100000
        for _ in range(n // 100000):
            out.write(block)
        out.write(end * (n % 100000))
    write_config(os.path.join(outdir, "opcclient.conf"), [host(0)])


def write_servers(outdir, n):
    hosts = ["opc-%06d.plant.local" % (i + 1) for i in range(n)]
    write_config(os.path.join(outdir, "opcclient.conf"), hosts)
    with open(os.path.join(outdir, "map.conf"), "w", newline="", encoding="ascii") as out:
        out.write("[Map]\r\nName=many servers\r\n")
        out.write("".join("Lamp|Tag|:|DA.[%s%s].Device1.State|\r\n" % (h, CLASS_ID)
                          for h in hosts[::2]))


def write_script(outdir, n):
    write_devices(outdir, n)
    with open(os.path.join(outdir, "edits.txt"), "w", newline="\n", encoding="ascii") as out:
        for i in range(n):
            out.write("rename-device [%s{...}].Device%07d Unit%07d\n"
                      % (host(i % SERVERS), i + 1, i + 1))


def write_moves(outdir, n):
    write_devices(outdir, n)
    with open(os.path.join(outdir, "edits.txt"), "w", newline="\n", encoding="ascii") as out:
        for i in range(n):
            out.write("move-device [%s{...}].Device%07d %s\n"
                      % (host(i % SERVERS), i + 1, host((i + 1) % SERVERS)))


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: gen_many.py devices|empty-lf|empty-crlf|servers|script|moves N OUTDIR")
    shape, n, outdir = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    os.makedirs(outdir, exist_ok=True)
    if shape == "devices":
        write_devices(outdir, n)
    elif shape == "empty-lf":
        write_empty(outdir, n, b"\n")
    elif shape == "empty-crlf":
        write_empty(outdir, n, b"\r\n")
    elif shape == "servers":
        write_servers(outdir, n)
    elif shape == "script":
        write_script(outdir, n)
    elif shape == "moves":
        write_moves(outdir, n)
    else:
        sys.exit("gen_many.py: unknown shape " + shape)


if __name__ == "__main__":
    main()
