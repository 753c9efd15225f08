#!/usr/bin/env python3
"""Printer applications measured side by side: loopback sinks as printers, ipptool as the client."""
import argparse
import os
import platform
import re
import shutil
import struct
import socket
import subprocess
import sys
import tempfile
import threading
import time
import zlib


class Sink:
    """A loopback printer: every connection's bytes, and when the last byte came."""

    def __init__(self):
        self.server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.server.bind(("127.0.0.1", 0))
        self.server.listen(16)
        self.port = self.server.getsockname()[1]
        self.lock = threading.Lock()
        self.streams = []  # [bytearray, last byte time (ns), open]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            conn, _ = self.server.accept()
            entry = [bytearray(), 0, True]
            with self.lock:
                self.streams.append(entry)
            threading.Thread(target=self._read, args=(conn, entry), daemon=True).start()

    def _read(self, conn, entry):
        while True:
            data = conn.recv(1 << 16)
            now = time.time_ns()
            with self.lock:
                if not data:
                    entry[2] = False
                    break
                entry[0] += data
                entry[1] = now
        conn.close()

    def reset(self):
        with self.lock:
            self.streams = []

    def wait_closed(self, count, seconds):
        """Waits until count connections came and all are closed."""
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                if len(self.streams) >= count and not any(s[2] for s in self.streams):
                    return True
            time.sleep(0.0005)
        return False

    def wait_quiet(self, predicate, seconds, quiet=0.5):
        """Waits until predicate(all bytes) holds and nothing more came for quiet seconds."""
        end = time.time() + seconds
        while time.time() < end:
            with self.lock:
                data = b"".join(bytes(s[0]) for s in self.streams)
                last = max([s[1] for s in self.streams], default=0)
            if predicate(data) and time.time_ns() - last > quiet * 1e9:
                return True
            time.sleep(0.01)
        return False

    def data(self):
        with self.lock:
            return b"".join(bytes(s[0]) for s in self.streams)

    def last_byte(self):
        with self.lock:
            return max([s[1] for s in self.streams], default=0)


def field(kind, h, v, size, y, x, data):
    return "1%s%d%d%03d%04d%04d%s" % (kind, h, v, size, y, x, data)


def shipping_label_png(render, folder):
    """A 4 x 6 inch shipping label at 203 dpi as lqrx-render draws it: 20 lines
    of text, 4 barcodes, a QR Code and a frame (812 x 1218 dots)."""
    lines = ["H10", "D11"]
    for i in range(20):
        lines.append(field(chr(ord("0") + i % 9), 1 + i % 2, 1 + i % 2, 0, 20 + i * 30, 20 + (i % 3) * 250,
                           "LINE %d 4711 SHIP TO" % i))
    lines += [field("E", 3, 2, 100, 650, 20, "SHIP00012345"), field("A", 3, 1, 80, 780, 20, "ABC-1234"),
              field("F", 3, 2, 80, 900, 20, "012345678901"), field("B", 3, 2, 80, 1010, 20, "01234567890"),
              "1W1D55000065005002,Q3a,https://example.invalid/track/SHIP00012345",
              "1X1100000100010b0780118000040004"]
    stream = "\x02c0600\r\n\x02L\r\n" + "".join(l + "\r\n" for l in lines) + "^01\r\nQ0001\r\nE\r\n"
    out = os.path.join(folder, "drawn")
    os.makedirs(out)
    subprocess.run([render, "--out", out, "--width", "812", "-"], input=stream.encode(), check=True,
                   stdout=subprocess.DEVNULL)
    png = os.path.join(folder, "label-4x6.png")
    grey_png(os.path.join(out, sorted(os.listdir(out))[0]), png)
    return png


def grey_png(source, target):
    """The picture of a PNG of one-bit grey as 8-bit grey, as most programs write labels."""
    with open(source, "rb") as f:
        data = f.read()
    chunks, at = {}, 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        chunks.setdefault(kind, b"")
        chunks[kind] += data[at + 8:at + 8 + length]
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[b"IHDR"])
    if depth != 1 or colour != 0 or interlace != 0:
        raise RuntimeError("the drawn label is no plain one-bit grey PNG")
    raw, stride = zlib.decompress(chunks[b"IDAT"]), (width + 7) // 8
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            a = line[x - 1] if x else 0
            b, c = previous[x], previous[x - 1] if x else 0
            if kind == 1: line[x] = (line[x] + a) & 0xFF
            elif kind == 2: line[x] = (line[x] + b) & 0xFF
            elif kind == 3: line[x] = (line[x] + (a + b) // 2) & 0xFF
            elif kind == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(b"\0" + bytes(255 if (line[x >> 3] >> (7 - (x & 7))) & 1 else 0 for x in range(width)))
        previous = line

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    with open(target, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def ipp_file(folder, name, text):
    path = os.path.join(folder, name)
    with open(path, "w") as f:
        f.write("{\n" + text + "}\n")
    return path


OPERATION = (" GROUP operation-attributes-tag\n ATTR charset attributes-charset utf-8\n"
             " ATTR naturalLanguage attributes-natural-language en\n")


class App:
    """A printer application's server on a loopback port, with a state folder of its own."""

    def __init__(self, name, command, env, port, driver, folder, sink):
        self.name, self.command, self.env, self.port, self.driver = name, command, env, port, driver
        self.folder, self.sink, self.process = folder, sink, None
        self.crashes = 0
        self.answered = []  # ms from the start of ipptool to its end, for each job that came
        self.uri = "ipp://127.0.0.1:%d/ipp/print/bench" % port

    def start(self):
        self.process = subprocess.Popen(self.command, env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=open(os.path.join(self.folder, "stderr"), "ab"))
        end = time.time() + 10
        while time.time() < end:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                time.sleep(0.05)
        raise RuntimeError(self.name + " does not start")

    def listening(self):
        """The addresses the server listens on for its port, as the kernel lists them."""
        found = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            with open(table) as f:
                for line in f.readlines()[1:]:
                    local, state = line.split()[1], line.split()[3]
                    address, port = local.rsplit(":", 1)
                    if state == "0A" and int(port, 16) == self.port:
                        found.append({"0100007F": "127.0.0.1", "00000000": "0.0.0.0",
                                      "00000000000000000000000001000000": "::1",
                                      "00000000000000000000000000000000": "::"}.get(address, address))
        return found

    def alive(self):
        return self.process.poll() is None

    def restart_if_dead(self):
        if not self.alive():
            self.crashes += 1
            self.start()

    def stop(self):
        if self.process and self.alive():
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def ipptool(self, resource_uri, test, extra=(), wait=True):
        args = ["ipptool", "-T", "30"] + list(extra) + [resource_uri, test]
        p = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return p.wait() if wait else p

    def add_printer(self):
        test = ipp_file(self.folder, "create-printer.test",
                        " OPERATION Create-Printer\n" + OPERATION +
                        " ATTR uri system-uri $uri\n ATTR name requesting-user-name bench\n"
                        " ATTR keyword printer-service-type print\n ATTR keyword smi55357-driver %s\n"
                        " ATTR uri smi55357-device-uri socket://127.0.0.1:%d\n GROUP printer-attributes-tag\n"
                        " ATTR name printer-name bench\n STATUS successful-ok\n" % (self.driver, self.sink.port))
        if self.ipptool("ipp://127.0.0.1:%d/ipp/system" % self.port, test) != 0:
            raise RuntimeError(self.name + ": Create-Printer failed")

    def print_test(self, copies, jobs=1):
        """A test file of jobs Print-Jobs, sent one after another on one connection."""
        return ipp_file(self.folder, "print-%d-%d.test" % (copies, jobs),
                        "}\n{\n".join([" OPERATION Print-Job\n" + OPERATION +
                        " ATTR uri printer-uri $uri\n ATTR name requesting-user-name bench\n"
                        " ATTR mimeMediaType document-format image/png\n GROUP job-attributes-tag\n"
                        " ATTR integer copies %d\n ATTR keyword media na_index-4x6_4x6in\n"
                        " FILE $filename\n STATUS successful-ok\n" % copies] * jobs))

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.process.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def resident_kb(self):
        fields = {}
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                key, _, value = line.partition(":")
                fields[key] = value.strip()
        return fields.get("VmRSS", "?"), fields.get("VmHWM", "?")


def count_labels(name, data):
    """Labels a stream prints (each format times its quantity) and the graphics it sends."""
    if name == "lqrx":
        quantities = re.findall(rb"\r\nQ(\d{4})\r\nE\r\n", data)
        graphics = data.count(b"\x02I")
    else:
        quantities = re.findall(rb"\^PQ(\d+)", data)
        graphics = data.count(b"~DG")
    return sum(int(q) for q in quantities), len(quantities), graphics


def one_job(app, png):
    """Print-Job with ipptool (a process per job) to the last byte at the printer: ms and bytes,
    None when the job did not come."""
    app.sink.reset()
    start = time.time_ns()
    status = app.ipptool(app.uri, app.print_test(1), ["-f", png])
    answered = (time.time_ns() - start) / 1e6
    if status != 0 or not app.sink.wait_closed(1, 30):
        app.restart_if_dead()
        return None
    app.answered.append(answered)
    return (app.sink.last_byte() - start) / 1e6, len(app.sink.data())


def many_jobs(app, png, clients, jobs, copies=1, process_each=False):
    """clients ipptool processes at once, jobs Print-Jobs each on its connection (or, with
    process_each, one client running an ipptool process for every job, one after another):
    labels per second from the first request to the last byte, and the labels that came."""
    app.sink.reset()
    start = time.time_ns()
    durations = []
    if process_each:
        test = app.print_test(copies)
        failed = 0
        for _ in range(jobs):
            begun = time.time_ns()
            failed += app.ipptool(app.uri, test, ["-f", png]) != 0
            durations.append((time.time_ns() - begun) / 1e6)
    else:
        test = app.print_test(copies, jobs)
        processes = [app.ipptool(app.uri, test, ["-f", png], wait=False) for _ in range(clients)]
        failed = sum(p.wait() != 0 for p in processes)
    want = clients * jobs * copies
    app.sink.wait_quiet(lambda d: count_labels(app.name, d)[0] >= want or not app.alive(), 60)
    labels, formats, graphics = count_labels(app.name, app.sink.data())
    seconds = (app.sink.last_byte() - start) / 1e9
    alive = app.alive()
    app.restart_if_dead()
    return {"labels": labels, "wanted": want, "formats": formats, "graphics": graphics,
            "labels_per_s": labels / seconds if seconds > 0 else 0, "clients_failed": failed, "alive": alive,
            "ipptool_ms": median(durations)}


def median(values):
    values = sorted(values)
    return values[len(values) // 2] if values else float("nan")


def make_apps(args, folder):
    apps = []
    for name in args.apps:
        state = os.path.join(folder, name)
        os.makedirs(os.path.join(state, "spool"))
        port = free_port()
        env = dict(os.environ, TMPDIR=state, HOME=state)
        if name == "lqrx":
            env.update(LQRX_PRINTER_APP_STATE=os.path.join(state, "state"), LQRX_PRINTER_APP_PORT=str(port),
                       LQRX_PRINTER_APP_LISTEN="localhost", LQRX_PRINTER_APP_LOG=os.path.join(state, "log"),
                       LQRX_DNSSD="0")
            command, driver = [args.lqrx, "server"], "lqrx_203dpi_dt"
        else:
            command = [args.lprint, "server", "-o", "server-port=%d" % port, "-o", "server-hostname=localhost",
                       "-o", "spool-directory=" + os.path.join(state, "spool"),
                       "-o", "log-file=" + os.path.join(state, "log"), "-o", "log-level=info"]
            driver = "zpl_4inch-203dpi-dt"
        apps.append(App(name, command, env, port, driver, state, Sink()))
    return apps


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lqrx", required=True)
    parser.add_argument("--render", required=True)
    parser.add_argument("--lprint", default="/usr/bin/lprint")
    parser.add_argument("--apps", nargs="+", default=["lqrx", "lprint"])
    parser.add_argument("--probe", action="store_true")
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--per-job-only", action="store_true")
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="lqrx-compare-")
    png = shipping_label_png(args.render, folder)
    apps = make_apps(args, folder)
    try:
        for app in apps:
            app.start()
            app.add_printer()
            print("%s listens on %s, port %d" % (app.name, ", ".join(app.listening()), app.port))
        if args.probe:
            for app in apps:
                for copies in (1, 3):
                    app.sink.reset()
                    app.ipptool(app.uri, app.print_test(copies), ["-f", png])
                    app.sink.wait_closed(1, 30)
                    with open(os.path.join(folder, "%s-%d.stream" % (app.name, copies)), "wb") as f:
                        f.write(app.sink.data())
            print(folder)
            return
        model = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")),
                     platform.machine())
        print("nproc: %d (of %d cores); %s" % (len(os.sched_getaffinity(0)), os.cpu_count(), model))
        # The apps take turns, so that both see the same load of the machine.
        times = {app.name: [] for app in apps}
        sizes = {app.name: set() for app in apps}
        cpu = {}
        for app in apps:
            print("%s: resident memory at the start: %s" % (app.name, app.resident_kb()[0]))
            cpu[app.name] = (app.cpu_seconds(), app.crashes)
        for _ in range(args.runs):
            for app in apps:
                got = one_job(app, png)
                if got:
                    times[app.name].append(got[0])
                    sizes[app.name].add(got[1])
        for app in apps:
            print("%s: resident memory after %d jobs: %s (at most %s)" % ((app.name, args.runs) + app.resident_kb()))
        for app in apps:
            before, crashes = cpu[app.name]
            used = "%.1f ms" % ((app.cpu_seconds() - before) * 1000 / args.runs) if app.crashes == crashes else "?"
            print("%s: per job (ipptool, Print-Job to the last byte, %d of %d jobs came): median %.1f ms, "
                  "best %.1f ms (ipptool itself %.1f ms); the server's processor time %s a job; stream %s bytes" %
                  (app.name, len(times[app.name]), args.runs, median(times[app.name]),
                   min(times[app.name], default=float("nan")), median(app.answered), used,
                   "/".join(str(n) for n in sorted(sizes[app.name]))))
        if args.per_job_only:
            return
        for clients, process_each, what in ((1, True, "1 client x 100 jobs, an ipptool process each"),
                                            (1, False, "1 client x 100 jobs on one connection"),
                                            (4, False, "4 clients x 100 jobs at once")):
            rounds = {app.name: [] for app in apps}
            for _ in range(args.rounds):
                for app in apps:
                    rounds[app.name].append(many_jobs(app, png, clients, 100, process_each=process_each))
            for app in apps:
                r = rounds[app.name]
                print("%s: %s, %d rounds: labels/s median %.0f%s; labels that came %s of %d; "
                      "server alive after each: %s; clients that failed: %d" %
                      (app.name, what, len(r), median([x["labels_per_s"] for x in r]),
                       " (ipptool %.1f ms a process)" % median([x["ipptool_ms"] for x in r]) if process_each else "",
                       "/".join(str(x["labels"]) for x in r),
                       r[0]["wanted"], all(x["alive"] for x in r), sum(x["clients_failed"] for x in r)))
        for app in apps:
            app.sink.reset()
            app.ipptool(app.uri, app.print_test(3), ["-f", png])
            app.sink.wait_quiet(lambda d: count_labels(app.name, d)[0] >= 3 or not app.alive(), 30)
            labels, formats, graphics = count_labels(app.name, app.sink.data())
            print("%s: copies=3: %d bytes, %d graphics sent, %d label formats, %d labels" %
                  (app.name, len(app.sink.data()), graphics, formats, labels))
        for app in apps:
            rss, peak = app.resident_kb()
            print("%s: resident memory %s now, %s at most (since its last start); restarts after crashes: %d" %
                  (app.name, rss, peak, app.crashes))
    finally:
        for app in apps:
            app.stop()
        if not args.probe:
            shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
