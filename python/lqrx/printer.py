"""A printer: a job of the library opened on a port or on a Python writer."""

from __future__ import annotations

import ctypes
import os
import tempfile
from typing import Any, BinaryIO, Optional, Sequence, Union, cast
from urllib.parse import parse_qsl

from ._job import Job
from ._native import Writer, c_int_value, c_string, lib
from .errors import Refused, Status
from .label import Label, form_names, memory_module

Target = Union[str, "os.PathLike[str]", Writer, BinaryIO]

# Port selections of K_CreatePrn.
_FILE, _SERIAL, _DEVICE, _USB, _QUEUE, _NETWORK = 0, 4, 10, 11, 12, 13
# The serial line's baud rates by the index K_Set_Prncomport_PC takes.
_BAUDS = [300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 500000, 576000,
          921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000, 50, 75, 110, 134,
          150, 200]
_PARITIES = {"none": 0, "even": 1, "odd": 2, "n": 0, "e": 1, "o": 2}
_STOP_BITS = {"1": 0, "2": 2}
_FLOWS = {"none": (0, 0, 0), "rtscts": (0, 1, 0), "xonxoff": (0, 0, 1), "dsr": (1, 0, 0)}
SCHEMES = ("tcp", "file", "usb", "serial", "queue", "device")


def _serial_settings(query: str) -> Optional[tuple[int, ...]]:
    """The arguments of K_Set_Prncomport_PC for "baud=9600&bits=8&parity=none&stop=1&flow=none"."""
    if not query:
        return None
    known = {"baud": "9600", "bits": "8", "parity": "none", "stop": "1", "flow": "none"}
    given = dict(parse_qsl(query, keep_blank_values=True, strict_parsing=True))
    unknown = sorted(set(given) - set(known))
    if unknown:
        raise ValueError("serial settings are %s, not %s" % (", ".join(known), ", ".join(unknown)))
    known.update(given)
    try:
        baud = _BAUDS.index(int(known["baud"]))
    except ValueError:
        raise ValueError("baud %s is not one of %s" % (known["baud"], ", ".join(map(str, sorted(_BAUDS))))) from None
    if known["bits"] not in ("7", "8"):
        raise ValueError("bits %s is not 7 or 8" % known["bits"])
    choices: dict[str, list[str]] = {"parity": list(_PARITIES), "stop": list(_STOP_BITS), "flow": list(_FLOWS)}
    for key, table in choices.items():
        if known[key].lower() not in table:
            raise ValueError("%s %s is not one of %s" % (key, known[key], ", ".join(table)))
    dsr, cts, xonxoff = _FLOWS[known["flow"].lower()]
    return (baud, int(known["bits"]), _PARITIES[known["parity"].lower()], _STOP_BITS[known["stop"]], dsr, cts,
            xonxoff)


def parse_port(url: str) -> tuple[int, str, Optional[tuple[int, ...]]]:
    """A port string as (selection of K_CreatePrn, its name, serial settings or None).

    ``tcp://HOST[:PORT]`` (9100 when none; ``[V6]:PORT`` for IPv6), ``file:PATH`` (also
    ``file:///PATH``; ``file:-`` is standard output), ``usb:N`` (USB printer N of the list,
    1 first, or ``usb:/dev/usb/lp0``), ``serial:DEVICE?baud=9600&bits=8&parity=none&stop=1&flow=none``
    (flow ``none``, ``rtscts``, ``xonxoff`` or ``dsr``), ``queue:NAME`` (a CUPS queue, raw),
    ``device:PATH`` (a raw device or FIFO).
    """
    scheme, colon, rest = url.partition(":")
    scheme = scheme.lower()
    if not colon or scheme not in SCHEMES:
        raise ValueError("port %r: give one of %s" % (url, ", ".join(s + ":" for s in SCHEMES)))
    if scheme == "tcp":
        if not rest.startswith("//") or not rest[2:].strip("/"):
            raise ValueError("port %r: give tcp://HOST[:PORT]" % url)
        return _NETWORK, rest[2:].rstrip("/"), None
    if scheme == "file":
        if rest.startswith("//"):
            host, slash, path = rest[2:].partition("/")
            if host not in ("", "localhost"):
                raise ValueError("port %r: a file of another host" % url)
            rest = slash + path
        if not rest:
            raise ValueError("port %r: give file:PATH" % url)
        return _FILE, rest, None
    if scheme == "serial":
        device, _, query = rest.partition("?")
        if not device:
            raise ValueError("port %r: give serial:DEVICE" % url)
        return _SERIAL, device, _serial_settings(query)
    if not rest:
        raise ValueError("port %r: give %s:NAME" % (url, scheme))
    return {"usb": _USB, "queue": _QUEUE, "device": _DEVICE}[scheme], rest, None


def _writer_of(target: Any) -> Writer:
    write = getattr(target, "write", None)
    if callable(write):
        return cast(Writer, write)  # a file-like object: write() returns the bytes taken
    return cast(Writer, target)


class Printer:
    """A printer: a job of the library of its own, opened on a port or a writer.

    ``target`` is a port string (see :func:`parse_port`: ``"tcp://printer:9100"``,
    ``"file:label.lqrx"``, ``"usb:1"``, ``"serial:/dev/ttyUSB0?baud=9600"``,
    ``"queue:NAME"``, ``"device:/dev/usb/lp0"``), a path (``os.PathLike``: a file), a
    binary file object (its ``write`` takes the bytes) or a callable taking the bytes of
    each write and returning how many it took (``None``: all). A writer that takes fewer
    bytes, or raises, makes the print raise :class:`lqrx.ShortWrite`.

    Keyword arguments:
        timeout: seconds a write (and a network connection) may make no progress before it
            fails (default 30).
        cutting: cut after every cutting labels (1..9999), for every label of the printer.
        logic: the overlay logic of every label: 0 none, 1 or 2.
        port_messages: let the port library describe its failures on standard error (it
            does not by default; every failure raises in any case).

    Each printer has a job of its own, selected on the calling thread for each call under
    the printer's lock: printers work in parallel from different threads, and one printer
    may be shared by threads (one call at a time). Use it as a context manager, or call
    :meth:`close`.
    """

    def __init__(self, target: Target, *, timeout: Optional[float] = None, cutting: Optional[int] = None,
                 logic: Optional[int] = None, port_messages: bool = False) -> None:
        self._job = Job()
        self._last_print: Optional[tuple[str, tuple[Any, ...]]] = None
        self._kept = False
        try:
            with self._job.selected() as job:
                job.call("K_Set_ErrorDlg", 1 if port_messages else 0)
                job.call("K_Set_ProcessDlg", 0)
                if timeout is not None:
                    if not 0 <= timeout <= 2147483:
                        raise ValueError("timeout %r is not 0..2147483 seconds" % timeout)
                    job.call("K_Set_CommTimeout", 0, int(round(timeout * 1000)))
                if isinstance(target, str):
                    selection, name, serial = parse_port(target)
                    job.call("K_CreatePrn", selection, c_string("port", name, "utf-8"))
                    if serial is not None:
                        job.call("K_Set_Prncomport_PC", *serial)
                elif isinstance(target, os.PathLike):
                    job.call("K_CreatePrn", _FILE, c_string("path", os.fsencode(target)))
                else:
                    writer = _writer_of(target)
                    if not callable(writer):
                        raise TypeError("a printer is a port string, a path, a file object or a callable")
                    job.open_writer(writer)
                if cutting is not None:
                    job.call("K_Set_Cutting", c_int_value("cutting", cutting))
                if logic is not None:
                    job.call("K_Set_Logic", c_int_value("logic", logic))
        except BaseException:
            self._job.free()
            raise
        self.target = target

    def __enter__(self) -> "Printer":
        return self

    def __exit__(self, *exc: Any) -> None:
        self.close()

    def close(self) -> None:
        """Closes the port and releases the job; whatever was not sent is discarded."""
        self._job.free()

    @property
    def closed(self) -> bool:
        return not self._job.alive

    def label(self, **settings: Any) -> Label:
        """A new label with the settings given (see :class:`lqrx.Label`)."""
        return Label(**settings)

    def print(self, label: Label, copies: int = 1, *, amount: int = 1, dot_width: int = 1, dot_height: int = 1,
              forms: Optional[Sequence[str]] = None) -> None:
        """Prints copies (1..9999) of label, amount (1..99) of each before its counting
        fields count on; dot_width 1..2 and dot_height 1..3 make every dot that many dots
        wide and high. forms: names of stored forms (:meth:`store_form`) the label recalls,
        its own fields on top.

        Raises :class:`lqrx.ShortWrite` when the printer took only part of the label: the
        label then stays in the job and goes out, whole, ahead of the next one printed (or
        alone with :meth:`retry`); do not print it again, or it goes out twice.
        """
        size = (c_int_value("dot_width", dot_width), c_int_value("dot_height", dot_height),
                c_int_value("copies", copies), c_int_value("amount", amount))
        if forms is None:
            call: tuple[str, tuple[Any, ...]] = ("K_Print_Out", size)
        else:
            call = ("K_Print_Form", size + (form_names(forms),))
        # A label or print the library refuses is refused on the label's own job, so
        # that none of it is left on the printer's job to go out with the next label.
        calls = label.check_print(*call)
        with self._job.selected() as job:
            try:
                label.replay(job, calls)
            except Refused:
                # Refused on this job alone (no memory, or what it keeps for the printer):
                # what was placed of it must not go out with the next label either.
                self._reopen(job)
                raise
            self._send(job, call)

    def _send(self, job: Job, call: tuple[str, tuple[Any, ...]]) -> None:
        self._last_print = call
        try:
            job.call(call[0], *call[1])
        except BaseException:
            # A writer interrupted (KeyboardInterrupt) took nothing: the label is kept too.
            self._kept = job.last_result == Status.SHORT_WRITE
            if job.last_result not in (0, Status.SHORT_WRITE):
                # Refused on this job alone (see print): the label must not stay on it.
                self._reopen(job)
            raise
        self._kept = False

    def _reopen(self, job: Job) -> None:
        if isinstance(self.target, str) or isinstance(self.target, os.PathLike):
            job.call("K_ClosePrn")
            if isinstance(self.target, str):
                selection, name, serial = parse_port(self.target)
                job.call("K_CreatePrn", selection, c_string("port", name))
                if serial is not None:
                    job.call("K_Set_Prncomport_PC", *serial)
            else:
                job.call("K_CreatePrn", _FILE, c_string("path", os.fsencode(self.target)))
        else:
            job.open_writer(_writer_of(self.target))
        self._kept = False

    @property
    def kept(self) -> bool:
        """Whether a label that the printer took only in part waits in the job."""
        return self._kept

    def retry(self) -> None:
        """Sends the labels the printer took only in part (after :class:`lqrx.ShortWrite`),
        alone; does nothing when none waits."""
        with self._job.selected() as job:
            if self._kept and self._last_print is not None:
                self._send(job, self._last_print)

    def store_form(self, name: str, form: Union[Label, bytes, "os.PathLike[str]", str], module: str = "A") -> None:
        """Stores a label format in the printer as the form name, in memory module "A" or
        "B", to be recalled by ``print(label, forms=[name])``: a :class:`Label`, the bytes of
        a label format, or the path of a file holding one. It goes out ahead of the next
        label printed."""
        from .preview import stream

        if isinstance(form, Label):
            form = stream(form)
        mem = memory_module(module)
        if isinstance(form, (bytes, bytearray)):
            with tempfile.TemporaryDirectory(prefix="lqrx-form-") as folder:
                path = os.path.join(folder, "form.lqrx")
                with open(path, "wb") as f:
                    f.write(form)
                self._store(path, name, mem)
        else:
            self._store(os.fspath(form), name, mem)

    def _store(self, path: str, name: str, mem: int) -> None:
        with self._job.selected() as job:
            job.call("K_Set_Form", c_string("path", os.fsencode(path)), c_string("name", name), mem)

    def delete_graphic(self, name: str, module: str = "A") -> None:
        """Deletes a stored graphic from memory module "A" or "B", ahead of the next label."""
        with self._job.selected() as job:
            job.call("K_Del_Graphic", memory_module(module), c_string("name", name))

    def send(self, data: bytes) -> None:
        """Writes data to the printer at once, as it is."""
        raw = bytes(data)
        with self._job.selected() as job:
            job.call("K_WriteData", 1, raw, c_int_value("length", len(raw), 0, (1 << 32) - 1))

    def read(self, size: int = 4096, timeout: float = 1.0) -> bytes:
        """What the printer answers, at most size bytes, waiting up to timeout seconds
        (b"" on a writer)."""
        size = c_int_value("size", size, 1, (1 << 32) - 1)
        if not 0 <= timeout <= 4294967:
            raise ValueError("timeout %r is not 0..4294967 seconds" % timeout)
        buffer = ctypes.create_string_buffer(size)
        with self._job.selected():
            got = lib.K_ReadData(buffer, size, int(round(timeout * 1000)))
        return buffer.raw[:got]

    def __repr__(self) -> str:
        return "<lqrx.Printer %r%s>" % (self.target, " closed" if self.closed else "")
