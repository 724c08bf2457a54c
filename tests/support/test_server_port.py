"""How the tests' server scripts tell the test which port they listen on."""

import os


def announce_port(port_file, port):
    """Writes the port to port_file once the server listens. Written under another name
    first, so the test never reads half a port number."""
    partial = port_file + ".partial"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(str(port))
    os.replace(partial, port_file)
