#!/usr/bin/env python3
"""Two windowed programs' CPU side by side: A, B, A, B..., each run under an
X server of its own (Xvfb), so that both see the same machine at nearly the
same time. Absolute CPU figures move with the machine's load; their ratio
moves far less.

Usage: bench/pairs.py [--display :N] [--pairs 4] [--seconds 8] [--enter-after S]
                      [--screen 1280x1024x24] [--env-a K=V,K=V] [--env-b K=V,...]
                      [--label NAME] [--puts yes] -- COMMAND_A... --vs-- COMMAND_B...

Per run: the client's CPU as % of one core (all its threads, utime + stime
from /proc/PID/task/*/stat), per thread name, the X server's CPU, the
client's RSS and thread count. Then each pair's ratio A/B, and the minimum,
median and maximum of each figure. Needs Xvfb (and xdotool for
--enter-after). --puts yes also counts the client's XShmPutImage calls, the
frames it shows, with a uprobe (as root, with Debian's linux-perf), and
gives the ratio of CPU per shown frame."""

import os
import statistics
import subprocess
import sys
import time

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_SECONDS = 1.5       # the program's start-up is not measured
SERVER_WAIT_SECONDS = 10   # for the X server's socket to appear
ENTER_SETTLE_SECONDS = 1.0 # after Enter, for the game to start
PUT_EVENT = "probe_libXext:XShmPutImage"


def stat_fields(path):
    text = open(path).read()
    # The name is in parentheses and may hold spaces.
    name = text[text.index("(") + 1:text.rindex(")")]
    return name, text[text.rindex(")") + 2:].split()


def cpu_ticks(fields):
    return int(fields[11]) + int(fields[12])  # utime, stime


def thread_ticks(pid):
    threads = {}
    try:
        tasks = os.listdir(f"/proc/{pid}/task")
    except OSError:
        return threads
    for task in tasks:
        try:
            name, fields = stat_fields(f"/proc/{pid}/task/{task}/stat")
        except OSError:
            continue  # it ended meanwhile
        threads[task] = (name, cpu_ticks(fields))
    return threads


def rss_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def start_server(display, screen):
    socket = f"/tmp/.X11-unix/X{display.lstrip(':')}"
    if os.path.exists(socket):
        sys.exit(f"pairs.py: display {display} is taken; choose another with --display")
    server = subprocess.Popen(["Xvfb", display, "-screen", "0", screen, "-nolisten", "tcp"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + SERVER_WAIT_SECONDS
    while not os.path.exists(socket):
        if server.poll() is not None or time.monotonic() > deadline:
            sys.exit(f"pairs.py: Xvfb did not start on {display}")
        time.sleep(0.05)
    return server


def stop(process):
    process.terminate()
    try:
        process.wait(2)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def add_put_probe():
    library = next((line.split("=>")[1].strip()
                    for line in subprocess.run(["ldconfig", "-p"], capture_output=True,
                                               text=True).stdout.splitlines()
                    if "libXext.so.6 " in line and "x86-64" in line), None)
    if not library:
        sys.exit("pairs.py: --puts needs libXext.so.6")
    listed = subprocess.run(["perf", "probe", "--list"], capture_output=True, text=True)
    if PUT_EVENT not in listed.stdout:
        subprocess.run(["perf", "probe", "-q", "-x", library, "XShmPutImage"], check=True)


# Waits the measured span, counting the client's puts over it if asked.
def measure(pid, options):
    if not options["puts"]:
        time.sleep(options["seconds"])
        return None
    counted = subprocess.run(["perf", "stat", "-x,", "-e", PUT_EVENT, "-p", str(pid), "--",
                              "sleep", str(options["seconds"])], capture_output=True, text=True)
    for line in counted.stderr.splitlines():
        if PUT_EVENT in line and line.split(",")[0].isdigit():
            return int(line.split(",")[0])
    sys.exit(f"pairs.py: perf counted no puts: {counted.stderr.strip()}")


def run(command, options, extra_env):
    server = start_server(options["display"], options["screen"])
    env = {**os.environ, "DISPLAY": options["display"], **extra_env}
    client = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        time.sleep(SETTLE_SECONDS)
        if options["enter_after"] is not None:
            time.sleep(options["enter_after"])
            subprocess.run(["xdotool", "key", "Return"], env=env, check=False)
            time.sleep(ENTER_SETTLE_SECONDS)
        before = thread_ticks(client.pid)
        server_before = cpu_ticks(stat_fields(f"/proc/{server.pid}/stat")[1])
        started = time.monotonic()
        puts = measure(client.pid, options)
        after = thread_ticks(client.pid)
        server_after = cpu_ticks(stat_fields(f"/proc/{server.pid}/stat")[1])
        elapsed = time.monotonic() - started
        alive = client.poll() is None
        rss = rss_kb(client.pid) if alive else 0
    finally:
        stop(client)
        stop(server)
    if not alive or not after:
        sys.exit(f"pairs.py: {command[0]} ended early")
    percent = lambda ticks: 100.0 * ticks / TICKS / elapsed
    threads = {}
    # A thread born during the run counts whole; one that ended is lost.
    for task, (name, ticks) in after.items():
        threads[name] = threads.get(name, 0.0) + percent(ticks - before.get(task, (name, 0))[1])
    return {"cpu": sum(threads.values()), "server": percent(server_after - server_before),
            "threads": threads, "rss_kb": rss, "thread_count": len(after),
            "fps": puts / options["seconds"] if puts is not None else None}


def parse_env(text):
    return dict(item.split("=", 1) for item in text.split(",")) if text else {}


def spread(values, digits=2):
    return "/".join(f"{value:.{digits}f}"
                    for value in (min(values), statistics.median(values), max(values)))


def main(arguments):
    options = {"display": ":73", "pairs": 4, "seconds": 8.0, "enter_after": None,
               "screen": "1280x1024x24", "env_a": "", "env_b": "", "label": "pair", "puts": ""}
    converters = {"pairs": int, "seconds": float, "enter_after": float}
    while arguments and arguments[0] != "--":
        if len(arguments) < 2 or not arguments[0].startswith("--"):
            sys.exit(__doc__)
        key = arguments[0][2:].replace("-", "_")
        if key not in options:
            sys.exit(f"pairs.py: unknown option {arguments[0]}\n{__doc__}")
        options[key] = converters.get(key, str)(arguments[1])
        arguments = arguments[2:]
    if not arguments or "--vs--" not in arguments:
        sys.exit(__doc__)
    split = arguments.index("--vs--")
    command_a, command_b = arguments[1:split], arguments[split + 1:]
    label = options["label"]
    if options["puts"]:
        add_put_probe()
    results = []
    for number in range(options["pairs"]):
        a = run(command_a, options, parse_env(options["env_a"]))
        b = run(command_b, options, parse_env(options["env_b"]))
        results.append((a, b))
        print(f"{label} pair {number}: A {a['cpu']:.2f}% (X {a['server']:.2f}%, "
              f"{a['thread_count']} threads, {a['rss_kb']} kB) B {b['cpu']:.2f}% "
              f"(X {b['server']:.2f}%, {b['thread_count']} threads, {b['rss_kb']} kB) "
              f"ratio {a['cpu'] / max(b['cpu'], 1e-9):.2f}"
              + (f" | shown frames/s A {a['fps']:.1f} B {b['fps']:.1f}" if a["fps"] is not None
                 else ""), flush=True)
    ratios = [a["cpu"] / max(b["cpu"], 1e-9) for a, b in results]
    with_server = [(a["cpu"] + a["server"]) / max(b["cpu"] + b["server"], 1e-9)
                   for a, b in results]
    print(f"{label}: A cpu% {spread([a['cpu'] for a, _ in results])}  "
          f"B cpu% {spread([b['cpu'] for _, b in results])}  ratio A/B {spread(ratios)}  "
          f"(min/median/max) | with the X server: ratio {spread(with_server)} | "
          f"RSS A {spread([a['rss_kb'] for a, _ in results], 0)} kB "
          f"B {spread([b['rss_kb'] for _, b in results], 0)} kB")
    if options["puts"]:
        per_frame = [(a["cpu"] / max(a["fps"], 1e-9)) / max(b["cpu"] / max(b["fps"], 1e-9), 1e-9)
                     for a, b in results]
        print(f"{label}: shown frames/s A {spread([a['fps'] for a, _ in results], 1)} "
              f"B {spread([b['fps'] for _, b in results], 1)}  "
              f"CPU per shown frame ratio A/B {spread(per_frame)} (min/median/max)")
    for side, index in (("A", 0), ("B", 1)):
        names = sorted({name for pair in results for name in pair[index]["threads"]})
        busy = []
        for name in names:
            values = [pair[index]["threads"].get(name, 0.0) for pair in results]
            if max(values) >= 0.05:
                busy.append(f"{name}={statistics.median(values):.2f}")
        print(f"  {side} threads (median %): " + " ".join(busy))


if __name__ == "__main__":
    main(sys.argv[1:])
