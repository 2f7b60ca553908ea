"""The driver of bench/lsp_roundtrip.sh: BINARY WORK LINES RUNS."""
import json
import os
import statistics
import subprocess
import sys
import time

binary, work, wanted_lines, runs = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
tree = os.path.join(work, "tree")
source_path = os.path.join(tree, "app", "MAIN.prg")
output_path = os.path.join(tree, "app", "MAIN.pgm")

with open(os.path.join(work, "generated.prg"), "rb") as f:
    generated = f.read().split(b"\r\n")


def convert(count):
    with open(source_path, "wb") as f:
        f.write(b"\r\n".join(generated[:count]) + b"\r\n")
    subprocess.run([binary, "-q", "--force", "app"], cwd=tree, check=True,
                   stderr=subprocess.DEVNULL)
    with open(output_path, "rb") as f:
        return f.read()


# The fewest source lines whose output has the lines wanted.
low, high = 1, len(generated) - 1
while low < high:
    middle = (low + high) // 2
    if convert(middle).count(b"\n") >= wanted_lines:
        high = middle
    else:
        low = middle + 1
output = convert(low)
text = output.decode("cp437").replace("\r\n", "\n")
output_lines = text.count("\n")

server = subprocess.Popen([binary, "--lsp"], cwd=tree, stdin=subprocess.PIPE,
                          stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)


def send(message):
    body = json.dumps(message).encode()
    server.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
    server.stdin.flush()


def receive():
    length = None
    while True:
        line = server.stdout.readline()
        if line in (b"\r\n", b""):
            break
        name, _, value = line.decode().partition(":")
        if name.lower() == "content-length":
            length = int(value)
    return json.loads(server.stdout.read(length))


def wait_for(test):
    while True:
        message = receive()
        if test(message):
            return message


uri = "file://" + output_path
send({"jsonrpc": "2.0", "id": 1, "method": "initialize",
      "params": {"rootUri": "file://" + tree, "capabilities": {}}})
wait_for(lambda m: m.get("id") == 1)
send({"jsonrpc": "2.0", "method": "initialized", "params": {}})
send({"jsonrpc": "2.0", "method": "textDocument/didOpen",
      "params": {"textDocument": {"uri": uri, "languageId": "zarvo", "version": 1, "text": text}}})
opened = wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics")
items = len(opened["params"]["diagnostics"])

# A line in the middle with no item, for the hover and the edits.
plain = next(i for i, line in enumerate(text.split("\n"))
             if i >= output_lines // 2 and not line.lstrip().startswith("*"))

round_trips, hovers = [], []
version = 1
for run in range(runs):
    version += 1
    inserting = run % 2 == 0
    change = {"range": {"start": {"line": plain, "character": 0},
                        "end": {"line": plain, "character": 0 if inserting else 1}},
              "text": "x" if inserting else ""}
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "method": "textDocument/didChange",
          "params": {"textDocument": {"uri": uri, "version": version},
                     "contentChanges": [change]}})
    wait_for(lambda m: m.get("method") == "textDocument/publishDiagnostics"
             and m["params"].get("version") == version)
    round_trips.append(time.perf_counter() - start)
    start = time.perf_counter()
    send({"jsonrpc": "2.0", "id": 100 + run, "method": "textDocument/hover",
          "params": {"textDocument": {"uri": uri}, "position": {"line": plain, "character": 0}}})
    wait_for(lambda m: m.get("id") == 100 + run)
    hovers.append(time.perf_counter() - start)

send({"jsonrpc": "2.0", "id": 2, "method": "shutdown"})
wait_for(lambda m: m.get("id") == 2)
send({"jsonrpc": "2.0", "method": "exit"})
server.wait()


def ms(values, q):
    return 1000 * statistics.quantiles(values, n=10)[8] if q == 90 else 1000 * statistics.median(values)


print(f"output: {output_lines} lines, {items} open items; {runs} changes")
print(f"diagnostics after a change: median {ms(round_trips, 50):.2f} ms, "
      f"90th percentile {ms(round_trips, 90):.2f} ms")
print(f"request that converts nothing: median {ms(hovers, 50):.2f} ms, "
      f"90th percentile {ms(hovers, 90):.2f} ms")
print(f"round trip / target (50 ms): {ms(round_trips, 50) / 50:.3f}")
