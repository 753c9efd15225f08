"""Status codes, message ids and the exceptions that carry them."""

from __future__ import annotations

import enum
from typing import Optional, Sequence

from ._native import Message


class Status(enum.IntEnum):
    """The library's status codes (the registry of ``lqrx.h``, without its ``LQRX_`` prefix).

    The data rules of ``K_Prn_Barcode`` use every code from ``PRN_BARCODE_DATA_FIRST`` to
    ``PRN_BARCODE_DATA_LAST``; those between are no members. An open that the port
    library refused returns the port library's own result (``PortStatus``).
    """
    OK = 0
    SHORT_WRITE = 1000
    MAXI_ARGUMENT = 2001
    MAXI_MODE_A_NOT_NUMERIC = 2002
    MAXI_MODE_C_NOT_NUMERIC = 2003
    MAXI_MODE = 2004
    DATAMATRIX_ARGUMENT = 2005
    DATAMATRIX_NOT_NUMERIC = 2006
    DATAMATRIX_MODE = 2007
    PDF417_ARGUMENT = 2021
    PDF417_ROW = 2022
    PDF417_NORMAL = 2023
    PDF417_MODE_A_NOT_NUMERIC = 2024
    PDF417_MODE_C_NOT_NUMERIC = 2025
    PDF417_MODE = 2026
    CREATEPRN_SELECTION = 2041
    OPEN_NO_FIELD_BUFFER = 2042
    OPEN_NO_PORT_LIBRARY = 2043
    OPEN_NO_LABEL_HEADER = 2045
    CREATEPRN_WRITER_ARGUMENT = 2046
    OPEN_NO_PORT_HANDLES = 2047
    DEL_GRAPHIC_ARGUMENT = 2061
    DRAW_BOX_ARGUMENT = 2081
    DRAW_BOX_MODE = 2082
    DRAW_DIAGONAL_ARGUMENT = 2101
    DRAW_ELLIPSE_ARGUMENT = 2121
    DRAW_LINE_ARGUMENT = 2141
    DRAW_LINE_MODE = 2142
    GET_GRAPHIC_ARGUMENT = 2161
    GET_GRAPHIC_OPEN = 2162
    GET_GRAPHIC_FORMAT = 2163
    GET_GRAPHIC_MEMORY = 2164
    COLOR_BMP_ARGUMENT = 2181
    COLOR_BMP_FORMAT = 2182
    COLOR_BMP_MEM_ARGUMENT = 2201
    COLOR_BMP_MEM_FORMAT = 2202
    INITIAL_SETTING_ARGUMENT = 2221
    INITIAL_SETTING_OPEN = 2222
    INITIAL_SETTING_MEMORY = 2223
    LOAD_GRAPHIC_ARGUMENT = 2241
    OPEN_CHINESE_FONT_ARGUMENT = 2261
    CHINESE_FONT_STDFONT1_15 = 2262
    CHINESE_FONT_STDFONTS_15 = 2263
    CHINESE_FONT_SPCFONT_15 = 2264
    CHINESE_FONT_SPCFSUPP_15 = 2265
    CHINESE_FONT_STDFONT_24 = 2266
    CHINESE_FONT_SPCFONT_24 = 2267
    CHINESE_FONT_SPCFSUPP_24 = 2268
    PRINT_FORM_ARGUMENT = 2281
    PRINT_FORM_COMMAS = 2282
    PRINT_OUT_ARGUMENT = 2301
    PRN_BARCODE_ARGUMENT = 2341
    PRN_BARCODE_DATA_FIRST = 2342
    PRN_BARCODE_DATA_LAST = 2366
    PRN_BARCODE_TYPE = 2367
    PRN_BARCODE_MODE_A_NOT_NUMERIC = 2368
    PRN_BARCODE_MODE_C_NOT_NUMERIC = 2369
    PRN_BARCODE_MODE = 2370
    PRN_TEXT_ARGUMENT = 2381
    PRN_TEXT_MODE_A_NOT_NUMERIC = 2382
    PRN_TEXT_MODE_C_NOT_NUMERIC = 2383
    PRN_TEXT_MODE = 2384
    SOFT_FONT_FIRST = 2385
    SOFT_FONT_ARGUMENT = 2385
    SOFT_FONT_BUILD = 2386
    SOFT_FONT_JOB_FULL = 2387
    SOFT_FONT_LAST = 2387
    PRN_TEXT_CHINESE_ARGUMENT = 2401
    TRUETYPE_ARGUMENT = 2421
    SET_BACKFEED_ARGUMENT = 2441
    SET_CUTTING_ARGUMENT = 2461
    SET_DARKNESS_ARGUMENT = 2481
    SET_FEED_ARGUMENT = 2501
    SET_FORM_ARGUMENT = 2521
    SET_FORM_OPEN = 2522
    SET_FORM_MEMORY = 2523
    SET_FLASH_MEMORY_ARGUMENT = 2541
    SET_MARGIN_ARGUMENT = 2561
    SET_PRNCOMPORT_ARGUMENT = 2581
    PRNCOMPORT_PC_ARGUMENT = 2601
    SET_SENSOR_MODE_CONTINUOUS = 2621
    SET_SENSOR_MODE_TYPE = 2622
    SET_SPEED_ARGUMENT = 2641
    SYSSETTING_TRANSFER = 2661
    SYSSETTING_CUT_PEEL = 2662
    SYSSETTING_LENGTH = 2663
    SYSSETTING_ZERO = 2664
    SYSSETTING_PAUSE = 2665
    SET_LABEL_VER_ARGUMENT = 2670
    SET_UNIT_ARGUMENT = 2681
    DEBUG_DIALOG_ARGUMENT = 2685
    SET_BMP_SAVE_ARGUMENT = 2687
    SET_LOGIC_ARGUMENT = 2689
    SET_GAP_ARGUMENT = 2690
    RSS_ARGUMENT = 2701
    QR_M_ARGUMENT = 2721
    QR_M_NOT_NUMERIC = 2722
    QR_M_MODE = 2723
    QR_A_ARGUMENT = 2731
    QR_A_NOT_NUMERIC = 2732
    QR_A_MODE = 2733
    WRITE_DATA_ARGUMENT = 2740
    PRINTER_DC_FIRST = 3000
    PRINTER_DC_SECOND = 3002
    CHINESE_FONT_NOT_OPEN = 3010
    FONT_TO_GRAPHIC_FIRST = 3020
    FONT_TO_GRAPHIC_SECOND = 3021
    PATTERN_FIRST = 3030
    PATTERN_BRUSH = 3031
    PATTERN_PEN = 3032
    BMP_OPEN = 3040
    BMP_FILE_HEADER = 3041
    BMP_NOT_BMP = 3042
    BMP_HEADER_MEMORY = 3043
    BMP_INFO_HEADER = 3044
    BMP_OS2 = 3045
    BMP_PIXEL_MEMORY = 3046
    BMP_COLOUR_TABLE = 3047
    BMP_SEEK = 3048
    BMP_PIXELS = 3049
    BMP_DC = 3065
    WRITE_TO_BUFFER_MEMORY = 3070
    ENUM_USB_EMPTY = 4001
    USB_DEVICE_NUMBER = 4002
    ENUM_NET_EMPTY = 4003
    NET_DEVICE_NUMBER = 4004


class MessageId(enum.IntEnum):
    """Message ids of the library's string table (``LQRX_MSG_`` of ``lqrx.h``)."""
    VERSION = 0
    ARGUMENT = 101
    MEMORY = 102
    FILE_OPEN = 103
    FORM_NAME_COMMAS = 105
    NOT_NUMERIC = 106
    PORT_OPEN = 115
    UTF8_FORMAT = 201
    NO_MATCHED_FORMAT = 202
    SOFT_FONT = 203
    PRINTER_DC = 400
    FONT_FILE = 401
    BRUSH = 402
    PEN = 403
    OPENING_FILE = 404
    READING_FILE = 405
    NOT_BMP = 406
    OS2_BMP = 407
    DC = 408


class PortStatus(enum.IntEnum):
    """Results of the port library (``LQRX_PORT_`` of ``lqrx_port.h``), which a refused open returns."""
    OK = 0
    BAD_SELECTION = 1
    NO_NAME = 2
    CANNOT_OPEN = 3
    NOT_AVAILABLE = 4
    BAD_SETTING = 5
    UNKNOWN_HOST = 6
    TIMED_OUT = 7


# Calls that return the port library's own results besides their codes.
_PORT_CALLS = ("K_CreatePrn", "K_CreatePort", "K_Set_Prncomport_PC")


class Refused(Exception):
    """A call of the library did not succeed.

    Attributes:
        code: the status code the call returned (see :class:`Status`; an open refused by
            the port library returns a :class:`PortStatus`), or ``None`` for a call that
            returns no status and reported a message.
        call: the library's function, e.g. ``"K_Prn_Text"``.
        message_id: the id of the message the call reported (:class:`MessageId`), or
            ``None`` when it reported none (a short write reports none).
        caption, text: the message's caption (the function, or an internal step of it)
            and its text, in the language of the locale; ``""`` without a message.
        detail: what was wrong, in English (``"font 10: fonts are 0..9, 11 and 12"``),
            or ``None`` when the library had nothing to add.
        messages: every message the call reported, the first one described above.
    """

    def __init__(self, code: Optional[int], call: str, messages: Sequence[Message] = ()) -> None:
        self.code = code
        self.call = call
        self.messages = tuple(messages)
        first = self.messages[0] if self.messages else None
        self.message_id: Optional[int] = first.message_id if first else None
        self.caption = first.caption if first else ""
        self.text = first.text if first else ""
        self.detail: Optional[str] = first.detail if first else None
        super().__init__(self._describe())

    def __reduce__(self) -> "tuple[type, tuple[Optional[int], str, tuple[Message, ...]]]":
        # As it was made, so that it crosses process boundaries (pickle) whole.
        return (type(self), (self.code, self.call, self.messages))

    @property
    def status(self) -> Optional[Status]:
        """The code as a :class:`Status` member, ``None`` when it is none."""
        if not self.code or self.port_status is not None:
            return None
        try:
            return Status(self.code)
        except ValueError:
            return None

    @property
    def port_status(self) -> Optional[PortStatus]:
        """For an open or serial setting the port library refused: its result as a :class:`PortStatus`."""
        if self.call not in _PORT_CALLS or not self.code or self.code >= Status.SHORT_WRITE:
            return None
        try:
            return PortStatus(self.code)
        except ValueError:
            return None

    def _describe(self) -> str:
        what = "%s()" % self.call
        if self.code is not None:
            what += " returned %d" % self.code
        status = self.status or self.port_status
        if status is not None:
            what += " (%s)" % status.name
        if self.text:
            what += ": %s" % self.text
        if self.detail:
            what += " (%s)" % self.detail
        return what


class ShortWrite(Refused):
    """The printer (port or writer) took fewer bytes than were sent (code 1000).

    The label stays in the printer's job and goes out, whole and once, ahead of the next
    label printed, or alone with :meth:`lqrx.Printer.retry`.
    """


def refused(code: Optional[int], call: str, messages: Sequence[Message] = ()) -> Refused:
    """The exception for a refused call."""
    if code == Status.SHORT_WRITE:
        return ShortWrite(code, call, messages)
    return Refused(code, call, messages)
