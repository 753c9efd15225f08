"""Every refusal of the library raises lqrx.Refused with the call's code, message id,
caption, text and detail; what Python cannot pass whole is refused before the call; and
nothing reaches standard error unless the application asks."""

from __future__ import annotations

import io
import logging
import os
import re
import subprocess
import sys
from typing import Any, Callable

import pytest

import lqrx
from conftest import SOURCE_DIR
from lqrx import MessageId, Status

Label = lqrx.Label
# (what is done, code, message id, caption, detail)
REFUSALS: list[tuple[str, Callable[[], Any], int, int, str, str]] = [
    ("font 10", lambda: Label().text(0, 0, "A", font=10), Status.PRN_TEXT_ARGUMENT, MessageId.ARGUMENT,
     "K_Prn_Text()", "font 10: fonts are 0..9, 11 and 12"),
    ("x above 9999", lambda: Label().text(10000, 0, "A"), Status.PRN_TEXT_ARGUMENT, MessageId.ARGUMENT,
     "K_Prn_Text()", "x 10000 is above 9999"),
    ("counting text without a digit", lambda: Label().text(0, 0, "ABC", count=1),
     Status.PRN_TEXT_MODE_A_NOT_NUMERIC, MessageId.NOT_NUMERIC, "K_Prn_Text()",
     "mode A counts, so the data must end in a digit"),
    ("UPC-A of 3 digits", lambda: Label().barcode(0, 0, "123", symbology="upca"), 2343, MessageId.ARGUMENT,
     "K_Prn_Barcode()", "data has 3 characters; type 'B' takes exactly 11"),
    ("barcode type Z", lambda: Label().barcode(0, 0, "1", symbology="Z"), Status.PRN_BARCODE_TYPE,
     MessageId.ARGUMENT, "K_Prn_Barcode()", "type 'Z' is not one of the barcode letters A..V"),
    ("QR module !", lambda: Label().qr(0, 0, "x", module="!"), Status.QR_M_ARGUMENT, MessageId.ARGUMENT,
     "", "scale '!' is not one of 1..9, A..Z, a..z"),
    ("box wider than 9999", lambda: Label().box(0, 0, 10000, 10), Status.DRAW_BOX_ARGUMENT, MessageId.ARGUMENT,
     "K_Draw_Box()", "width 10000 is above 9999"),
    ("darkness 21", lambda: Label(darkness=21), Status.SET_DARKNESS_ARGUMENT, MessageId.ARGUMENT,
     "K_Set_Darkness()", "heat 21 is above 20"),
    ("speed Z", lambda: Label(speed="Z"), Status.SET_SPEED_ARGUMENT, MessageId.ARGUMENT, "K_Set_Speed()",
     "speed 'Z' is not one of A..O"),
    ("10000 copies", lambda: lqrx.stream(Label(), 10000), Status.PRINT_OUT_ARGUMENT, MessageId.ARGUMENT,
     "K_Print_Out()", "copies 10000 is above 9999"),
    ("amount 0", lambda: lqrx.stream(Label(), amount=0), Status.PRINT_OUT_ARGUMENT, MessageId.ARGUMENT,
     "K_Print_Out()", "amount 0 is below 1"),
    ("an empty form name", lambda: lqrx.stream(Label(), forms=[""]), Status.PRINT_FORM_ARGUMENT,
     MessageId.ARGUMENT, "K_Print_Form()", "form_name is empty"),
    ("a form file that is not there", lambda: lqrx.Printer(io.BytesIO()).store_form("F", "/nonexistent/form"),
     Status.SET_FORM_OPEN, MessageId.FILE_OPEN, "K_Set_Form()", '"/nonexistent/form": No such file or directory'),
    ("a file port in no folder", lambda: lqrx.Printer("file:/nonexistent/label.lqrx"), lqrx.PortStatus.CANNOT_OPEN,
     MessageId.PORT_OPEN, "K_CreatePrn()", 'port selection 0 ("/nonexistent/label.lqrx") did not open'),
    ("a network printer that refuses", lambda: lqrx.Printer("tcp://127.0.0.1:1", timeout=5),
     lqrx.PortStatus.CANNOT_OPEN, MessageId.PORT_OPEN, "K_CreatePrn()",
     'port selection 13 ("127.0.0.1:1") did not open'),
]


@pytest.mark.parametrize("do, code, message_id, caption, detail", [r[1:] for r in REFUSALS],
                         ids=[r[0] for r in REFUSALS])
def test_a_refusal_raises_with_its_code_and_message(do: Callable[[], Any], code: int, message_id: int,
                                                    caption: str, detail: str) -> None:
    with pytest.raises(lqrx.Refused) as raised:
        do()
    e = raised.value
    assert (e.code, e.message_id) == (code, message_id)
    assert e.text
    if caption:
        assert e.caption == caption
    assert detail in (e.detail or "")
    assert e.call in str(e) and str(code) in str(e)


def test_status_names_the_code() -> None:
    with pytest.raises(lqrx.Refused) as raised:
        Label(darkness=-1)
    assert raised.value.status is Status.SET_DARKNESS_ARGUMENT
    assert "SET_DARKNESS_ARGUMENT" in str(raised.value)
    with pytest.raises(lqrx.Refused) as raised:
        lqrx.Printer("tcp://127.0.0.1:1", timeout=5)
    assert (raised.value.status, raised.value.port_status) == (None, lqrx.PortStatus.CANNOT_OPEN)


@pytest.mark.parametrize("do", [lambda: Label(darkness=21), lambda: lqrx.stream(Label(), 10000)])
def test_a_refusal_crosses_processes_whole(do: Callable[[], Any]) -> None:
    import pickle

    with pytest.raises(lqrx.Refused) as raised:
        do()
    copy = pickle.loads(pickle.dumps(raised.value))
    assert type(copy) is type(raised.value)
    assert (copy.code, copy.call, copy.message_id, copy.caption, copy.text, copy.detail, str(copy)) == (
        raised.value.code, raised.value.call, raised.value.message_id, raised.value.caption, raised.value.text,
        raised.value.detail, str(raised.value))


def test_a_short_write_crosses_processes_as_one() -> None:
    import pickle

    with lqrx.Printer(lambda data: 0) as printer:
        with pytest.raises(lqrx.ShortWrite) as raised:
            printer.print(Label())
    assert isinstance(pickle.loads(pickle.dumps(raised.value)), lqrx.ShortWrite)


def test_each_thread_gets_the_messages_of_its_own_calls() -> None:
    import threading

    refusals = {"font": lambda: Label().text(0, 0, "A", font=10), "x": lambda: Label().box(10000, 0, 5, 5)}
    details = {"font": "font 10: fonts are 0..9, 11 and 12", "x": "x 10000 is above 9999"}
    seen: dict[str, set[str]] = {name: set() for name in refusals}
    start = threading.Barrier(len(refusals))

    def refuse(name: str) -> None:
        start.wait(timeout=20)
        for _ in range(200):
            try:
                refusals[name]()
            except lqrx.Refused as e:
                seen[name].add("%d %s" % (len(e.messages), e.detail))

    threads = [threading.Thread(target=refuse, args=(name,)) for name in refusals]
    for t in threads:
        t.start()
    for t in threads:
        t.join(timeout=60)
    assert seen == {name: {"1 " + details[name]} for name in refusals}


def test_a_refused_call_leaves_the_label_as_it_was() -> None:
    label = Label().text(1, 2, "A")
    before = lqrx.stream(label)
    with pytest.raises(lqrx.Refused):
        label.barcode(0, 0, "12", symbology="ean8")
    with pytest.raises(ValueError):
        label.text(0, 0, "B", rotation=45)
    assert lqrx.stream(label) == before


# What Python would have to cut or guess is refused before the library is called.
PYTHON_REFUSALS: list[tuple[str, Callable[[], Any], type]] = [
    ("x beyond a C int", lambda: Label().text(2 ** 32 + 5, 0, "A"), ValueError),
    ("a negative beyond a C int", lambda: Label().box(0, 0, 10, -(2 ** 31) - 1), ValueError),
    ("a NUL inside data", lambda: Label().text(0, 0, "A\0B"), ValueError),
    ("a NUL inside TrueType text", lambda: Label().truetype(0, 0, "A\0B"), ValueError),
    ("text beyond Latin-1", lambda: Label().text(0, 0, "中文"), UnicodeEncodeError),
    ("a rotation of 45 degrees", lambda: Label().qr(0, 0, "A", rotation=45), ValueError),
    ("a memory module C", lambda: Label().ellipse(0, 0, 5, 5, module="C"), ValueError),
    ("an x that is no integer", lambda: Label().line(1.5, 0, 1, 1), TypeError),
    ("a truth value for a number", lambda: Label().line(True, 0, 1, 1), TypeError),
    ("a margin without a start position", lambda: Label(margin=5), ValueError),
    ("a speed of two letters", lambda: Label(speed="AB"), ValueError),
    ("copies beyond a C int", lambda: lqrx.stream(Label(), 2 ** 31), ValueError),
    ("no form name", lambda: lqrx.stream(Label(), forms=[]), ValueError),
    ("a port of no known kind", lambda: lqrx.Printer("lpt:1"), ValueError),
    ("a printer that is no port, file or writer", lambda: lqrx.Printer(42), TypeError),
]


@pytest.mark.parametrize("do, error", [r[1:] for r in PYTHON_REFUSALS], ids=[r[0] for r in PYTHON_REFUSALS])
def test_what_python_cannot_pass_whole_is_refused(do: Callable[[], Any], error: type) -> None:
    with pytest.raises(error):
        do()


def test_a_closed_printer_refuses() -> None:
    printer = lqrx.Printer(io.BytesIO())
    printer.close()
    assert printer.closed
    with pytest.raises(ValueError):
        printer.print(Label())


REFUSING_SCRIPT = """
import io, lqrx
for do in (lambda: lqrx.Label(darkness=21), lambda: lqrx.Printer("tcp://127.0.0.1:1", timeout=5),
           lambda: lqrx.Printer("file:/nonexistent/label.lqrx"), lambda: lqrx.Label().text(0, 0, "A", font=10)):
    try:
        do()
    except lqrx.Refused:
        pass
"""


def run(script: str) -> subprocess.CompletedProcess:
    env = dict(os.environ, PYTHONPATH=os.path.join(SOURCE_DIR, "python"))
    return subprocess.run([sys.executable, "-c", script], capture_output=True, env=env, timeout=60)


def test_nothing_reaches_standard_error_unless_asked() -> None:
    quiet = run(REFUSING_SCRIPT)
    assert (quiet.returncode, quiet.stderr, quiet.stdout) == (0, b"", b"")
    asked = run("import logging; logging.basicConfig()\n" + REFUSING_SCRIPT)
    assert asked.returncode == 0
    lines = asked.stderr.decode().splitlines()
    assert "WARNING:lqrx:K_Set_Darkness(): The argument is error. (heat 21 is above 20)" in lines
    assert len(lines) == 4, lines


def test_messages_go_to_the_lqrx_logger(caplog: Any) -> None:
    with caplog.at_level(logging.WARNING, logger="lqrx"):
        with pytest.raises(lqrx.Refused):
            Label().text(0, 0, "A", font=10)
    assert [r.getMessage() for r in caplog.records] == [
        "K_Prn_Text(): The argument is error. (font 10: fonts are 0..9, 11 and 12)"]


def header_enum(name: str, prefix: str) -> dict[str, int]:
    with open(os.path.join(SOURCE_DIR, "include", "lqrx.h")) as f:
        header = f.read()
    body = re.sub(r"/\*.*?\*/", "", re.search(r"enum %s \{(.*?)\};" % name, header, re.S).group(1), flags=re.S)
    return {n[len(prefix):]: int(v) for n, v in re.findall(r"(LQRX_\w+)\s*=\s*(\d+)", body)}


@pytest.mark.parametrize("enum, name, prefix", [(Status, "LqrxStatus", "LQRX_"),
                                                (MessageId, "LqrxMessage", "LQRX_MSG_")])
def test_codes_and_message_ids_are_those_of_the_header(enum: Any, name: str, prefix: str) -> None:
    assert {n: int(m) for n, m in enum.__members__.items()} == header_enum(name, prefix)
