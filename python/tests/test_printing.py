"""Printers: a loopback lqrx-render, files, a serial line, short writes that keep the
label, and printers on threads of their own."""

from __future__ import annotations

import io
import os
import select
import threading
from typing import Any, Optional

import pytest
from PIL import Image

import lqrx
from conftest import assert_same_stream


def sample() -> lqrx.Label:
    return (lqrx.Label(darkness=8).box(10, 10, 300, 200, thickness=3).text(30, 30, "LOOPBACK", font=3)
            .barcode(30, 80, "NET0009", height=60, count=1))


def test_printing_to_a_loopback_lqrx_render(render_tool: Any, tmp_path: Any) -> None:
    tool = render_tool("--out", str(tmp_path), "--listen", "127.0.0.1:0", "--once", "--idle-timeout", "20")
    banner = tool.line()
    assert banner.startswith("listening on 127.0.0.1 port "), banner
    port = int(banner.rsplit(" ", 1)[1])
    label = sample()
    with lqrx.Printer("tcp://127.0.0.1:%d" % port, timeout=10) as printer:
        printer.print(label, copies=2)
    status, out, err = tool.wait()
    assert (status, err) == (0, "")
    assert out.split() == [str(tmp_path / "label-0001.png"), str(tmp_path / "label-0002.png")]
    expected = lqrx.preview(label, 2)
    for n, picture in enumerate(expected, 1):
        with Image.open(tmp_path / ("label-%04d.png" % n)) as printed:
            assert (printed.size, printed.tobytes()) == (picture.size, picture.tobytes())


def test_printing_to_a_file_port_and_a_path(tmp_path: Any) -> None:
    label = sample()
    for target in ("file:" + str(tmp_path / "a.lqrx"), "file://" + str(tmp_path / "b.lqrx"), tmp_path / "c.lqrx"):
        with lqrx.Printer(target) as printer:
            printer.print(label)
            printer.print(label, 2)
    expected = lqrx.stream(label) + lqrx.stream(label, 2)
    for name in ("a", "b", "c"):
        assert_same_stream((tmp_path / ("%s.lqrx" % name)).read_bytes(), expected)


def test_printing_to_a_serial_line() -> None:
    master, slave = os.openpty()
    try:
        label = sample()
        with lqrx.Printer("serial:%s?baud=19200&bits=8&parity=none&stop=1" % os.ttyname(slave), timeout=5) as p:
            p.print(label)
        expected = lqrx.stream(label)
        got = b""
        while len(got) < len(expected) and select.select([master], [], [], 10)[0]:
            got += os.read(master, 65536)
        assert_same_stream(got, expected)
    finally:
        os.close(master)
        os.close(slave)


def test_a_serial_setting_the_line_cannot_hold_is_refused() -> None:
    master, slave = os.openpty()
    try:
        # A pseudo-terminal keeps 8 bits without parity.
        with pytest.raises(lqrx.Refused) as raised:
            lqrx.Printer("serial:%s?parity=even" % os.ttyname(slave))
        assert (raised.value.call, raised.value.port_status) == ("K_Set_Prncomport_PC", lqrx.PortStatus.BAD_SETTING)
        assert "BAD_SETTING" in str(raised.value)
    finally:
        os.close(master)
        os.close(slave)


class Stingy:
    """A writer that takes only `first` bytes of its first write, then everything."""

    def __init__(self, first: int) -> None:
        self.first: Optional[int] = first
        self.writes: list[bytes] = []

    def __call__(self, data: bytes) -> int:
        self.writes.append(data)
        taken, self.first = (len(data) if self.first is None else self.first), None
        return taken


def test_a_short_write_raises_and_keeps_the_label() -> None:
    label = sample()
    whole = lqrx.stream(label)
    writer = Stingy(len(whole) // 2)
    with lqrx.Printer(writer) as printer:
        with pytest.raises(lqrx.ShortWrite) as raised:
            printer.print(label)
        assert (raised.value.code, raised.value.message_id) == (lqrx.Status.SHORT_WRITE, None)
        assert isinstance(raised.value, lqrx.Refused) and printer.kept
        printer.retry()
        assert not printer.kept
        printer.retry()  # nothing waits: nothing is sent
    assert len(writer.writes) == 2
    assert_same_stream(writer.writes[0], whole)
    assert_same_stream(writer.writes[1], whole)


def test_a_kept_label_goes_out_ahead_of_the_next_one() -> None:
    first, second = sample(), lqrx.Label().text(5, 5, "SECOND")
    writer = Stingy(0)
    with lqrx.Printer(writer) as printer:
        with pytest.raises(lqrx.ShortWrite):
            printer.print(first)
        printer.print(second, 2)
    assert len(writer.writes) == 2
    assert_same_stream(writer.writes[1], lqrx.stream(first) + lqrx.stream(second, 2))


@pytest.mark.parametrize("result", [-1, 10 ** 9, "all", 2.5])
def test_a_writer_result_that_is_no_count_takes_nothing(result: Any) -> None:
    with lqrx.Printer(lambda data: result) as printer:
        with pytest.raises(lqrx.ShortWrite):
            printer.print(sample())
        assert printer.kept


def test_a_writer_that_raises_makes_the_print_raise_from_it() -> None:
    def broken(data: bytes) -> int:
        raise OSError("the printer is gone")

    with lqrx.Printer(broken) as printer:
        with pytest.raises(lqrx.ShortWrite) as raised:
            printer.print(sample())
    assert isinstance(raised.value.__cause__, OSError)


def test_an_interrupt_in_a_writer_comes_through_and_keeps_the_label() -> None:
    writes: list[bytes] = []

    def interrupted_once(data: bytes) -> int:
        writes.append(data)
        if len(writes) == 1:
            raise KeyboardInterrupt
        return len(data)

    with lqrx.Printer(interrupted_once) as printer:
        with pytest.raises(KeyboardInterrupt):
            printer.print(sample())
        assert printer.kept
        printer.retry()
        assert not printer.kept
    assert writes == [lqrx.stream(sample())] * 2


def test_a_writer_that_uses_its_own_printer_is_refused() -> None:
    printer: Optional[lqrx.Printer] = None

    def recursive(data: bytes) -> int:
        assert printer is not None
        printer.send(b"again")
        return len(data)

    with lqrx.Printer(recursive) as printer:
        with pytest.raises(lqrx.ShortWrite) as raised:
            printer.print(sample())
        assert isinstance(raised.value.__cause__, RuntimeError)
        assert printer.read() == b""  # a writer answers nothing


REFUSED_PRINTS: list[tuple[str, dict[str, Any]]] = [
    ("copies", {"copies": 10000}),
    ("amount", {"amount": 100}),
    ("dot size", {"dot_width": 3}),
    ("form name", {"forms": [""]}),
]


@pytest.mark.parametrize("options", [r[1] for r in REFUSED_PRINTS], ids=[r[0] for r in REFUSED_PRINTS])
def test_a_refused_print_leaves_nothing_for_the_next_label(options: dict[str, Any]) -> None:
    refused = lqrx.Label(darkness=3).text(1, 1, "REFUSED").truetype(5, 40, "Refused")
    good = lqrx.Label().text(2, 2, "GOOD")
    out = io.BytesIO()
    with lqrx.Printer(out) as printer:
        with pytest.raises(lqrx.Refused) as raised:
            printer.print(refused, **options)
        assert raised.value.call in ("K_Print_Out", "K_Print_Form")
        printer.print(good)
    assert_same_stream(out.getvalue(), lqrx.stream(good))


def test_a_printed_label_takes_more_calls_and_checks_them() -> None:
    label = lqrx.Label().text(1, 1, "ONE")
    first = lqrx.stream(label)
    with pytest.raises(lqrx.Refused):
        label.text(10000, 1, "TWO")
    label.text(1, 40, "TWO")
    assert lqrx.stream(label) == lqrx.stream(lqrx.Label().text(1, 1, "ONE").text(1, 40, "TWO")) != first
    assert lqrx.stream(label, 2) == lqrx.stream(lqrx.Label().text(1, 1, "ONE").text(1, 40, "TWO"), 2)


def test_a_file_object_takes_the_stream() -> None:
    out = io.BytesIO()
    with lqrx.Printer(out) as printer:
        printer.print(sample())
        printer.send(b"\x02F\r\n")
    assert_same_stream(out.getvalue(), lqrx.stream(sample()) + b"\x02F\r\n")


def test_a_stored_form_is_recalled(tmp_path: Any) -> None:
    frame = lqrx.Label().box(0, 0, 60, 40, thickness=1)
    out = io.BytesIO()
    with lqrx.Printer(out) as printer:
        printer.store_form("FRAME", frame)
        printer.print(lqrx.Label().line(20, 20, 20, 4), forms=["FRAME"])
    [picture] = lqrx.preview(out.getvalue())
    assert picture.info["lqrx_status"] == 0
    [expected] = lqrx.preview(lqrx.Label().box(0, 0, 60, 40, thickness=1).line(20, 20, 20, 4))
    assert picture.tobytes() == expected.tobytes()


def test_printers_on_threads_of_their_own_give_each_its_own_stream() -> None:
    labels = {name: [lqrx.Label().text(10, 10, "%s %03d" % (name, n)).barcode(10, 60, "%s%03d" % (name, n))
                     for n in range(40)] for name in ("LEFT", "RIGHT")}
    expected = {name: b"".join(lqrx.stream(label) for label in ls) for name, ls in labels.items()}
    outs = {name: io.BytesIO() for name in labels}
    printers = {name: lqrx.Printer(outs[name]) for name in labels}
    start = threading.Barrier(2)
    failures: list[BaseException] = []

    def work(name: str) -> None:
        try:
            start.wait(timeout=20)
            for label in labels[name]:
                printers[name].print(label)
        except BaseException as e:
            failures.append(e)

    threads = [threading.Thread(target=work, args=(name,)) for name in labels]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    for p in printers.values():
        p.close()
    assert not failures
    for name in labels:
        assert_same_stream(outs[name].getvalue(), expected[name])


def test_one_printer_shared_by_threads_prints_every_label_whole() -> None:
    label = sample()
    seen: list[bytes] = []
    with lqrx.Printer(seen.append) as printer:
        threads = [threading.Thread(target=lambda: [printer.print(label) for _ in range(25)]) for _ in range(4)]
        for t in threads:
            t.start()
        for t in threads:
            t.join(timeout=60)
    assert len(seen) == 100 and set(seen) == {lqrx.stream(label)}


PORTS: list[tuple[str, tuple[int, str, Any]]] = [
    ("tcp://printer:9100", (13, "printer:9100", None)),
    ("tcp://192.0.2.10", (13, "192.0.2.10", None)),
    ("tcp://[fd00::7]:9101/", (13, "[fd00::7]:9101", None)),
    ("file:label.lqrx", (0, "label.lqrx", None)),
    ("file:///tmp/label.lqrx", (0, "/tmp/label.lqrx", None)),
    ("file://localhost/tmp/label.lqrx", (0, "/tmp/label.lqrx", None)),
    ("file:-", (0, "-", None)),
    ("usb:1", (11, "1", None)),
    ("usb:/dev/usb/lp0", (11, "/dev/usb/lp0", None)),
    ("queue:Shop_Label", (12, "Shop_Label", None)),
    ("device:/dev/lp0", (10, "/dev/lp0", None)),
    ("serial:/dev/ttyUSB0", (4, "/dev/ttyUSB0", None)),
    ("serial:/dev/ttyUSB0?baud=9600", (4, "/dev/ttyUSB0", (5, 8, 0, 0, 0, 0, 0))),
    ("serial:/dev/ttyS1?baud=115200&bits=7&parity=even&stop=2&flow=rtscts", (4, "/dev/ttyS1", (9, 7, 1, 2, 0, 1, 0))),
    ("serial:/dev/ttyS1?flow=xonxoff&parity=o", (4, "/dev/ttyS1", (5, 8, 2, 0, 0, 0, 1))),
    ("serial:/dev/ttyS1?flow=dsr&baud=50", (4, "/dev/ttyS1", (23, 8, 0, 0, 1, 0, 0))),
]


@pytest.mark.parametrize("url, port", PORTS, ids=[p[0] for p in PORTS])
def test_port_strings(url: str, port: Any) -> None:
    assert lqrx.parse_port(url) == port


@pytest.mark.parametrize("url", ["printer:9100", "tcp:printer", "tcp://", "file:", "file://host/x", "usb:",
                                 "serial:?baud=9600", "serial:/dev/ttyS0?baud=9601", "serial:/dev/ttyS0?bits=9",
                                 "serial:/dev/ttyS0?stop=1.5", "serial:/dev/ttyS0?speed=9600",
                                 "serial:/dev/ttyS0?baud", "label.lqrx"])
def test_port_strings_refused(url: str) -> None:
    with pytest.raises(ValueError):
        lqrx.parse_port(url)
