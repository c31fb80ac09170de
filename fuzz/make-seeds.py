#!/usr/bin/env python3
"""Writes the seed corpora of fuzz/corpus/<target>/ from the tests' own cases.

The string literals of each target's test files (escapes decoded, adjacent
literals joined) are the seeds, filtered to what the target reads; a few
binary processing-unit datagrams are built here the way the tests build
them. Seeds are named by their SHA-1, so running this again only adds what
the tests added. Existing seeds are kept.
"""
import hashlib
import pathlib
import re
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "fuzz" / "corpus"
HUB_SEPARATOR = b"\xff\xff\xff\xff"  # fuzz_hub.cpp: datagrams of one input

SIMPLE_ESCAPES = {"n": 10, "r": 13, "t": 9, "a": 7, "b": 8, "f": 12, "v": 11,
                  "\\": 92, '"': 34, "'": 39, "?": 63}


def decode_escapes(body):
    out = bytearray()
    i = 0
    while i < len(body):
        c = body[i]
        if c != "\\":
            out += c.encode("utf-8")
            i += 1
            continue
        code = body[i + 1]
        i += 2
        if code in SIMPLE_ESCAPES:
            out.append(SIMPLE_ESCAPES[code])
        elif code == "x":
            m = re.match(r"[0-9a-fA-F]+", body[i:])
            out.append(int(m.group(0), 16) & 0xFF)
            i += len(m.group(0))
        elif code in "01234567":
            m = re.match(r"[0-7]{0,2}", body[i:])
            out.append(int(code + m.group(0), 8) & 0xFF)
            i += len(m.group(0))
        else:
            out += code.encode("utf-8")
    return bytes(out)


def literals(path):
    """The file's string literals as groups: each group is a list of the
    literals of one comma-separated run ("a", "b", "c"); adjacent literals
    are already joined."""
    text = path.read_text(encoding="utf-8", errors="replace")
    tokens = []  # (start, end, bytes)
    i = 0
    while i < len(text):
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i) + 2
        elif text.startswith("#include", i):
            i = text.find("\n", i)
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            close = text.find(")" + delim + '"', open_paren)
            tokens.append((i, close + len(delim) + 2, text[open_paren + 1:close].encode("utf-8")))
            i = close + len(delim) + 2
        elif text[i] == "'":
            m = re.match(r"'(\\.|[^'\\])*'", text[i:])
            i += len(m.group(0)) if m else 1
        elif text[i] == '"':
            m = re.match(r'"((?:\\.|[^"\\])*)"', text[i:], re.S)
            tokens.append((i, i + len(m.group(0)), decode_escapes(m.group(1))))
            i += len(m.group(0))
        else:
            i += 1
    joined = []
    for start, end, value in tokens:
        if joined and text[joined[-1][1]:start].strip() == "":
            joined[-1] = (joined[-1][0], end, joined[-1][2] + value)
        else:
            joined.append((start, end, value))
    groups = []
    for start, end, value in joined:
        if groups and text[groups[-1][-1][1]:start].strip() == ",":
            groups[-1].append((start, end, value))
        else:
            groups.append([(start, end, value)])
    return [[value for _, _, value in group] for group in groups]


def from_tests(*names):
    values = []
    for name in names:
        for path in sorted(ROOT.glob(name)):
            for group in literals(path):
                values.extend(group)
    return values


def groups_from_tests(*names):
    out = []
    for name in names:
        for path in sorted(ROOT.glob(name)):
            out.extend(literals(path))
    return out


def pu_datagram(kind, size, total):
    data = bytearray(size)
    data[0:4] = struct.pack("<I", total)
    data[4:4 + len(kind)] = kind
    return data


def binary_datagrams():
    out = []
    for kind in (b"#MND", b"#MWC", b"#SVP", b"#SOM", b"#MPD", b"#IOP"):
        out.append(bytes(pu_datagram(kind, 32, 32)))
    mnd = pu_datagram(b"#MND", 24, 24)
    mnd[20:24] = struct.pack("<I", 1)
    out.append(bytes(mnd))
    text = b"RUNTIME PU_SCOPE=1"
    iop = pu_datagram(b"#IOP", 26 + len(text), 26 + len(text))
    iop[20:22] = struct.pack("<H", len(text) + 6)
    iop[26:] = text
    out.append(bytes(iop))
    for letter, size in ((b"Q", 16), (b"\x7f", 16), (b"A", 2), (b"Q", 8)):
        message = bytearray(size)
        message[0] = 2
        message[1:2] = letter
        if size >= 16:
            message[2:4] = struct.pack("<H", 2040)
            message[14:16] = struct.pack("<H", 12)
        out.append(bytes(message))
    out.append(b"\x02")
    return out


def write(target, seeds):
    folder = CORPUS / target
    folder.mkdir(parents=True, exist_ok=True)
    written = 0
    for seed in seeds:
        if not seed or len(seed) > 8192:
            continue
        path = folder / hashlib.sha1(seed).hexdigest()
        if not path.exists():
            path.write_bytes(seed)
            written += 1
    print(f"{target}: {written} new, {len(list(folder.iterdir()))} in all")


def cbor_text(text):
    """A CBOR text string (major type 3) with its length head."""
    n = len(text)
    if n < 24:
        head = bytes([0x60 | n])
    elif n < 256:
        head = bytes([0x78, n])
    else:
        head = bytes([0x79]) + struct.pack(">H", n)
    return head + text


def edge_body(name, vessel, payload, topic):
    """An upload's body as the uploader writes it (remote/EdgeMessage.cpp)."""
    import base64
    members = [(b"Data", base64.b64encode(payload)), (b"MessageType", name), (b"MetaData", b""),
               (b"SourcePath", b""), (b"VesselID", vessel)]
    cbor = bytes([0xA5]) + b"".join(cbor_text(k) + cbor_text(v) for k, v in members)
    return (b'{\n    "data": "' + base64.b64encode(cbor) + b'",\n    "properties": {\n        "Topic": "'
            + topic + b'"\n    }\n}\n')


def main():
    protocol = "tests/protocol/"
    sounders = "tests/sounders/"

    sentences = [v for v in from_tests(protocol + "SentenceTest.cpp", protocol + "HubSentencesTest.cpp",
                                       protocol + "SounderAddressTest.cpp", protocol + "HostileInputTest.cpp",
                                       sounders + "DetectionMcastRescanTest.cpp")
                 if len(v) >= 2]
    write("fuzz_sentence", sentences)

    kinds = from_tests(protocol + "DatagramKindTest.cpp", protocol + "PuBinaryTest.cpp",
                       protocol + "HostileInputTest.cpp")
    write("fuzz_datagram", kinds + binary_datagrams())

    pu = [v for v in from_tests(protocol + "PuListTest.cpp", sounders + "PuDescriptorTest.cpp",
                                sounders + "Detection*Test.cpp", "tests/app/DatagramHubPuListTest.cpp")
          if b"=" in v or b"~~" in v or b"$ORHYX,12" in v]
    write("fuzz_pu_list", pu)

    status = [v for v in from_tests(sounders + "StatusSentenceTest.cpp", sounders + "GuiRelay*Test.cpp",
                                    sounders + "MainWindowPageTest.cpp")
              if b"$ORHYX" in v]
    write("fuzz_status", status)

    control = from_tests(sounders + "Control*Test.cpp")
    write("fuzz_control", control)

    pages = []
    for group in groups_from_tests(protocol + "PageElementsTest.cpp", sounders + "MainWindowPageTest.cpp"):
        for value in group:
            for element_id in re.findall(rb'"id":"([^"]*)"', value):
                pages.append(element_id + b"\0" + value)
        if len(group) >= 3:
            pages.append(b"\0" + b",".join(group))
    write("fuzz_page_elements", pages)

    page_tests = (protocol + "PageRequestTest.cpp", "tests/pages/PageServiceTest.cpp", "tests/tools/SimPagesTest.cpp")
    requests = [v for v in from_tests(*page_tests) if b"COMMAND" in v or b"ORHYX" in v]
    write("fuzz_page_request", requests)
    gui = [v for v in from_tests(*page_tests)
           if b"450," in v or b"XJX" in v or b"COM" in v or b"PLL" in v or b"_" in v]
    write("fuzz_gui_commands", gui)
    records = [v for v in from_tests(protocol + "GuiCommandRecordTest.cpp", "tests/pages/PageServiceTest.cpp")
               if b"450," in v or b"XJX" in v or v.startswith(b"$PXR")]
    write("fuzz_gui_records", records)

    json = [v for v in from_tests("tests/db/Token*Test.cpp", sounders + "PuSoftwareCheckTest.cpp",
                                  "tests/platform/JsonReaderTest.cpp")
            if v[:1] in (b"{", b"[")]
    write("fuzz_json", json)

    json_settings = [v for v in from_tests("tests/pages/HyxWebInterfaceTest.cpp") if v.count(b",") >= 3]
    write("fuzz_json_settings", json_settings)

    # What the browser sends (tab-separated) and what its pages are made from.
    browser = [v for v in from_tests("tests/tools/SimHtmlTest.cpp", "tests/tools/SimSettingsTest.cpp",
                                     "tests/tools/SimWebServerTest.cpp")
               if b"\t" in v or v.startswith(b"$ORHYX,4") or v.startswith(b"{")]
    write("fuzz_browser", browser)

    ini = [v for v in from_tests("tests/survey/*.cpp") if b"=" in v and (b"\n" in v or b"[" in v)]
    ini += [p.read_bytes() for p in sorted(ROOT.glob("data/**/*.ini"))]
    write("fuzz_ini", ini)

    lines = []
    for group in groups_from_tests("tests/app/ReadArgTest.cpp", sounders + "SupervisionCommandLineTest.cpp"):
        lines.extend(group)
        if len(group) >= 2:
            lines.append(b"\0".join(group))
    write("fuzz_command_line", lines)

    alerts = [v for v in from_tests("tests/messages/AlertSentencesTest.cpp", "tests/messages/MessageSystemTest.cpp",
                                    "tests/messages/SimAlertsTest.cpp")
              if v.startswith(b"$ORHYX")]
    for group in groups_from_tests("tests/messages/MessageTextTest.cpp"):
        if len(group) >= 2:
            alerts.append(b"\0".join(group[1:-1]) if len(group) > 2 else group[0])
    write("fuzz_alerts", alerts)

    edge = [v for v in from_tests("tests/remote/*.cpp") if v[:1] == b"{" or b"." in v]
    edge += [p.read_bytes() for p in sorted(ROOT.glob("data/EdgeConnector/*.json"))]
    for name, vessel, payload, topic in ((b"edgePUBroadcast_PU1.dat", b"V1", b"a,b\x01\xff", b"/HYXBinary/PU_Bcast"),
                                         (b"C:\\hyxdata\\xyz\\x.7z", b"", b"points", b"/HYXBinary/XYZ7z"),
                                         (b"a_511.tiff@1:3", b"V2", b"", b"/HYXBinary/Terrain/p511")):
        edge.append(edge_body(name, vessel, payload, topic))
    write("fuzz_edge", edge)

    disk = [v for v in from_tests("tests/disk/*.cpp", "tests/platform/DriveMapTest.cpp")
            if v.startswith(b"$ORHYX") or b"kB" in v or v.startswith(b"cpu") or b"tmpfs" in v]
    write("fuzz_disk", disk)

    hub_tests = from_tests("tests/app/DatagramHub*Test.cpp")
    hub = [v for v in hub_tests if v[:1] == b"$" or v.startswith(b"ID_") or v.startswith(b"Running")]
    pu_lists = [v for v in hub_tests if v.startswith(b"$ORHYX,12,")]
    hub += [a + HUB_SEPARATOR + b for a, b in zip(pu_lists, pu_lists[1:])]
    write("fuzz_hub", hub + binary_datagrams())

    # A mask file from the replay's tests, then two datagrams they compare.
    replay_tests = from_tests("tests/tools/ReplayTest.cpp")
    masks = [b""] + [v for v in replay_tests if b"skip" in v or v[:4] == b"470 "]
    datagrams = [v for v in replay_tests if v.startswith(b"$ORHYX") or v.count(b",") >= 2]
    pairs = list(zip(datagrams, datagrams[1:]))
    write("fuzz_replay_mask", [masks[i % len(masks)] + b"\0" + a + b"\0" + b for i, (a, b) in enumerate(pairs)])

    # The request heads of the metrics endpoint's tests, each ending its head.
    heads = [v for v in from_tests("tests/diag/MetricsRequestTest.cpp", "tests/diag/MetricsEndpointTest.cpp")
             if b"HTTP" in v or b"\n\n" in v]
    write("fuzz_metrics_request", [v if (b"\n\n" in v or b"\r\n\r\n" in v) else v + b"\r\n\r\n" for v in heads])


if __name__ == "__main__":
    sys.exit(main())
