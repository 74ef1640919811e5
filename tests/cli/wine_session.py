"""The test scripts' Wine programs, all on one wineserver that holds none of their outputs.

The first Wine program of a prefix starts its wineserver and Wine's own services, which inherit
that program's standard output and error and hold them open until the server ends, a second or
two after the last program: a script reading a program's output to its end would wait that long
for each program, and for ever while another program keeps the server up. So one copy of
zembrik-cli is started first, alone, with its error output going nowhere, and answers one line
before any other program starts: the server and the services are then its own. It waits on its
input while the script runs, keeping the server up, and the programs after it use that one."""
import contextlib
import subprocess


@contextlib.contextmanager
def kept_wineserver(emulator, program):
    """emulator: the wrapper that runs Windows programs (cmake/wine-run), or None natively, where
    there is no server to keep; program: zembrik-cli."""
    if not emulator:
        yield
        return
    keeper = subprocess.Popen(emulator + [program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL)
    try:
        # Its answer shows that it runs: whatever Wine started for it has started. Its output
        # pipe is read for this line only, never to its end, which the services would hold off.
        keeper.stdin.write(b"0 0 0\n")
        keeper.stdin.flush()
        answer = keeper.stdout.readline()
        if answer.rstrip() != b"0":
            raise RuntimeError(f"the Wine session's zembrik-cli answered {answer!r} to 0 0 0")
        yield
    finally:
        keeper.stdin.close()   # its input ends: it exits
        keeper.wait(timeout=300)
        keeper.stdout.close()
