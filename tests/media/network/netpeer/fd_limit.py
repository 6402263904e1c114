#!/usr/bin/env python3
"""A netpeer that echoes under a descriptor limit smaller than its clients: it serves the
connected ones, waits without spinning while the rest queue, and serves the queued ones
once others close."""
import socket
import subprocess
import sys
import time

from bad_peer import connect, frame, free_port, quit_and_report, read_exact

# The limit leaves room for the standard streams, the listener, the pump's readiness set
# and 60 clients: once 40 of the first ones close, the last 20 all fit.
LIMIT, CLIENTS, CLOSED = 65, 100, 40


def refused(s):
    """The number of accepts the peer has seen fail for want of a descriptor; None when
    it does not answer."""
    try:
        s.sendall(frame(b"refused"))
        size = int.from_bytes(read_exact(s, 4), "little")
        return int(read_exact(s, size))
    except OSError:
        return None


def echoed(s, body):
    s.sendall(frame(body))
    try:
        return read_exact(s, 4 + len(body)) == frame(body)
    except OSError:
        return False


def main():
    netpeer, port = sys.argv[1], free_port()
    server = subprocess.Popen(["bash", "-c", f'ulimit -n {LIMIT} && exec "$0" echo {port}', netpeer])
    failures = []
    clients = []
    try:
        clients.append(connect(port))
        for _ in range(CLIENTS - 1):
            clients.append(socket.create_connection(("127.0.0.1", port), timeout=60))
        # Once every client is connected or queued, a listener out of descriptors tries
        # again only after a socket closes: a library that retried at every pump would
        # count failures for as long as the clients wait.
        if not all(echoed(s, b"ready") for s in clients[:10]):
            failures.append("connected clients not served")
        first, deadline = refused(clients[0]), time.monotonic() + 300
        while first == 0 and time.monotonic() < deadline:
            time.sleep(0.05)
            first = refused(clients[0])
        time.sleep(2.0)
        again = refused(clients[0]) if first is not None else None
        if first is None or again is None:
            failures.append("no answer while clients queued")
        elif first == 0:
            failures.append("the limit was never met")
        elif again != first:
            failures.append(f"accepts retried while no socket closed: {again - first} more failures")
        if not all(echoed(s, b"early") for s in clients[:10]):
            failures.append("connected clients not served")
        for s in clients[:CLOSED]:
            s.close()
        if not all(echoed(s, b"late") for s in clients[-20:]):
            failures.append("queued clients not served after others closed")
    except BaseException:
        server.kill()
        raise
    finally:
        for s in clients:
            s.close()
    return quit_and_report(server, port, failures)


if __name__ == "__main__":
    sys.exit(main())
