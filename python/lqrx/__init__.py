"""liblqrx for Python: labels for LQRX label printers from scripts, notebooks and services.

::

    import lqrx

    with lqrx.Printer("tcp://printer:9100") as printer:
        label = printer.label(darkness=12)
        label.text(20, 20, "Hello", font=3)
        label.barcode(20, 80, "LQRX-0001", symbology="code128", height=80)
        printer.print(label, copies=3)

The package loads liblqrx.so through ctypes (see :mod:`lqrx._native` for where it is
looked for). Every refused call raises :class:`Refused`; the library's messages go to the
``"lqrx"`` logger, and nothing is written to standard error unless the application asks.
"""

from ._native import Message, library_path
from .devices import UsbPrinter, network_printers, usb_printers
from .errors import MessageId, PortStatus, Refused, ShortWrite, Status
from .label import BARCODES, Label
from .preview import preview, stream
from .printer import Printer, parse_port

__version__ = "4.10.0"


def library_version() -> int:
    """The loaded library's version number, major x 100 + minor (410 for 4.10)."""
    from ._native import lib

    return int(lib.K_Get_DLL_VersionA(0))


__all__ = ["BARCODES", "Label", "Message", "MessageId", "PortStatus", "Printer", "Refused", "ShortWrite",
           "Status", "UsbPrinter", "library_path", "library_version", "network_printers", "parse_port", "preview",
           "stream", "usb_printers"]
