"""The USB and network printer lists, and printing to a printer of each by its number."""

from __future__ import annotations

import os
from typing import Any

import lqrx
from conftest import assert_same_stream


def fake_usb(root: Any) -> None:
    """A sysfs tree of two usblp printers (one with an IEEE 1284 device ID, one named by
    its USB product string) and their device nodes, FIFOs."""
    usbmisc = root / "sys" / "class" / "usbmisc"
    usbmisc.mkdir(parents=True)
    for port, (lp, id_text, product) in enumerate([("lp0", "MFG:Acme;MDL:LX 200;CMD:LQRX;CLS:PRINTER;\n", None),
                                                   ("lp1", None, "LX 300 Label Printer\n")], 1):
        device = root / "sys" / "devices" / "usb1" / ("1-%d" % port)
        interface = device / ("1-%d:1.0" % port)
        interface.mkdir(parents=True)
        if id_text:
            (interface / "ieee1284_id").write_text(id_text)
        if product:
            (device / "product").write_text(product)
        (usbmisc / lp).mkdir()
        os.symlink("../../../devices/usb1/1-%d/1-%d:1.0" % (port, port), usbmisc / lp / "device")
    (root / "dev" / "usb").mkdir(parents=True)
    for lp in ("lp0", "lp1"):
        os.mkfifo(root / "dev" / "usb" / lp)


def test_usb_printers_are_listed_and_print_by_number(tmp_path: Any, monkeypatch: Any) -> None:
    fake_usb(tmp_path)
    monkeypatch.setenv("LQRX_SYSFS_ROOT", str(tmp_path / "sys"))
    monkeypatch.setenv("LQRX_DEV_ROOT", str(tmp_path / "dev"))
    node = str(tmp_path / "dev" / "usb" / "lp1")
    assert lqrx.usb_printers() == [
        lqrx.UsbPrinter("Acme LX 200", str(tmp_path / "dev" / "usb" / "lp0"), "usb:1"),
        lqrx.UsbPrinter("LX 300 Label Printer", node, "usb:2")]
    reader = os.open(node, os.O_RDONLY | os.O_NONBLOCK)
    try:
        label = lqrx.Label().text(5, 5, "USB").barcode(5, 40, "USB0002")
        with lqrx.Printer("usb:2", timeout=5) as printer:
            printer.print(label)
        got = b""
        while True:
            chunk = os.read(reader, 65536)
            if not chunk:
                break
            got += chunk
        assert_same_stream(got, lqrx.stream(label))
    finally:
        os.close(reader)


def test_no_usb_printers(tmp_path: Any, monkeypatch: Any) -> None:
    monkeypatch.setenv("LQRX_SYSFS_ROOT", str(tmp_path / "nothing"))
    assert lqrx.usb_printers() == []


def test_network_printers_are_listed_and_print_by_number(render_tool: Any, tmp_path: Any,
                                                         monkeypatch: Any) -> None:
    tool = render_tool("--out", str(tmp_path), "--listen", "127.0.0.1:0", "--once", "--idle-timeout", "20")
    banner = tool.line()
    assert banner.startswith("listening on 127.0.0.1 port "), banner
    port = banner.rsplit(" ", 1)[1]
    monkeypatch.setenv("LQRX_NET_PRINTERS", "Front desk = 192.0.2.40;Loopback = 127.0.0.1:%s;[fd00::7]:9101" % port)
    monkeypatch.setenv("XDG_CONFIG_HOME", str(tmp_path / "config"))
    monkeypatch.setenv("LQRX_SYSTEM_PRINTERS", str(tmp_path / "no-printers"))
    monkeypatch.setenv("LQRX_DNSSD", "0")
    assert lqrx.network_printers() == ["Front desk", "Loopback", "[fd00::7]:9101"]
    with lqrx.Printer("tcp://#2", timeout=10) as printer:
        printer.print(lqrx.Label().text(5, 5, "NETWORK"))
    status, out, err = tool.wait()
    assert (status, out.split(), err) == (0, [str(tmp_path / "label-0001.png")], "")
