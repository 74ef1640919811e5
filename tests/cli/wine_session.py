"""The test scripts' Wine programs, all on one wineserver that holds none of their outputs.

The first Wine program of a prefix starts its wineserver, which inherits that program's standard
output and error and holds them open until it ends, a second or two after the last program: a
script reading a program's output to its end would wait that long for each program, and ctest for
the test's own output. So one copy of zembrik-cli, started first with its outputs going nowhere,
waits on an input of its own while the script runs; the server it brings up stays up, and the
programs after it use that one."""
import contextlib
import subprocess


@contextlib.contextmanager
def kept_wineserver(emulator, program):
    """emulator: the wrapper that runs Windows programs (cmake/wine-run), or None natively, where
    there is no server to keep; program: zembrik-cli."""
    if not emulator:
        yield
        return
    keeper = subprocess.Popen(emulator + [program], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    try:
        yield
    finally:
        keeper.stdin.close()   # its input ends with no line: it answers nothing and exits 0
        keeper.wait(timeout=300)
