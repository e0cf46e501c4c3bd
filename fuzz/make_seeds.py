#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets (fuzz/<target>/seeds), a few
small valid inputs each, and the inputs of the faults found so far
(fuzz/<target>/regressions). Deterministic: run again, the same bytes."""
import base64
import json
import os
import re
import sqlite3
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
SEP = b"\n--8<--\n"


def put(target, kind, name, data):
    folder = os.path.join(HERE, target, kind)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def nested(levels, inner=b""):
    """JSON arrays nested `levels` deep."""
    return b"[" * levels + inner + b"]" * levels


# Deep enough to overflow a recursive reader's stack (about 32,000 levels do
# under AddressSanitizer): every reader of JSON from outside refuses what
# nests deeper than 64 levels, before anything is built from it.
DEEP = 40000


# --- model folders ---------------------------------------------------------

def safetensors(tensors, metadata=None):
    header, blob = {}, b""
    for name, (dtype, shape, raw) in tensors.items():
        header[name] = {"dtype": dtype, "shape": shape,
                        "data_offsets": [len(blob), len(blob) + len(raw)]}
        blob += raw
    if metadata is not None:
        header["__metadata__"] = metadata
    text = json.dumps(header, separators=(",", ":")).encode()
    return struct.pack("<Q", len(text)) + text + blob


f32 = lambda *v: struct.pack("<%df" % len(v), *v)
put("safetensors", "seeds", "f32-and-f16", safetensors({
    "a": ("F32", [2, 2], f32(1, 2, 3, 4)),
    "b": ("F16", [3], struct.pack("<3e", 0.5, -1, 65504)),
}, {"format": "pt"}))
put("safetensors", "seeds", "ints-and-bf16", safetensors({
    "model.embed_tokens.weight": ("BF16", [2, 1], b"\x80\x3f\x00\x40"),
    "idx": ("I32", [2], struct.pack("<2i", -1, 7)),
    "u": ("U32", [1, 1, 1], struct.pack("<I", 9)),
    "empty": ("F32", [0], b""),
}))
index = {"metadata": {"total_size": 24},
         "weight_map": {"a": "model-00001-of-00002.safetensors",
                        "b": "model-00002-of-00002.safetensors"}}
put("safetensors_folder", "seeds", "two-shards",
    json.dumps(index).encode() + SEP + safetensors({"a": ("F32", [2], f32(1, 2))})
    + SEP + safetensors({"b": ("F32", [1, 2], f32(3, 4))}))

qwen2 = {"model_type": "qwen2", "hidden_size": 896, "intermediate_size": 4864,
         "num_hidden_layers": 24, "num_attention_heads": 14, "num_key_value_heads": 2,
         "vocab_size": 151936, "max_position_embeddings": 32768, "rope_theta": 1000000.0,
         "rms_norm_eps": 1e-6, "tie_word_embeddings": True, "rope_scaling": None,
         "eos_token_id": 151645, "quantization": {"group_size": 64, "bits": 4}}
qwen3 = dict(qwen2, model_type="qwen3", head_dim=128)
del qwen3["quantization"]
put("model_config", "seeds", "qwen2-quantized",
    json.dumps(qwen2, indent=1).encode() + SEP + b'{"eos_token_id": [151643, 151644], "bos_token_id": 1}')
put("model_config", "seeds", "qwen3", json.dumps(qwen3, indent=1))
put("model_config", "regressions", "nested-40000-deep.json",
    json.dumps(qwen2).encode()[:-1] + b', "rope_scaling": ' + nested(DEEP) + b"}")
put("model_config", "regressions", "generation-nested-40000-deep.json",
    json.dumps(qwen3).encode() + SEP + b'{"eos_token_id": ' + nested(DEEP, b"1") + b"}")
put("safetensors", "regressions", "header-nested-40000-deep",
    (lambda h: struct.pack("<Q", len(h)) + h)(b'{"__metadata__": ' + nested(DEEP) + b"}"))
put("safetensors_folder", "regressions", "index-nested-40000-deep",
    b'{"weight_map": {"a": ' + nested(DEEP) + b"}}" + SEP
    + safetensors({"a": ("F32", [2], f32(1, 2))}))
put("whisper_config", "seeds", "tiny", json.dumps({
    "model_type": "whisper", "d_model": 64, "num_mel_bins": 80, "encoder_layers": 2,
    "decoder_layers": 2, "encoder_attention_heads": 2, "decoder_attention_heads": 2,
    "encoder_ffn_dim": 128, "decoder_ffn_dim": 128, "max_source_positions": 1500,
    "max_target_positions": 448, "vocab_size": 51865, "tie_word_embeddings": True}, indent=1))
put("whisper_config", "seeds", "quantized", json.dumps({
    "model_type": "whisper", "d_model": 384, "num_mel_bins": 128, "encoder_layers": 4,
    "decoder_layers": 4, "encoder_attention_heads": 6, "decoder_attention_heads": 6,
    "encoder_ffn_dim": 1536, "decoder_ffn_dim": 1536, "max_source_positions": 1500,
    "max_target_positions": 448, "vocab_size": 51866, "tie_word_embeddings": True,
    "quantization": {"group_size": 64, "bits": 8}}))


put("whisper_config", "regressions", "nested-40000-deep.json",
    b'{"model_type": "whisper", "extra": ' + nested(DEEP) + b"}")


# --- tokenizers ------------------------------------------------------------

def byte_key(b):
    shifted, table = 256, {}
    for c in range(256):
        printable = 33 <= c <= 126 or 161 <= c <= 172 or c >= 174
        table[c] = chr(c) if printable else chr(shifted)
        if not printable:
            shifted += 1
    return table[b]


vocab = {byte_key(b): b for b in range(256)}
merges = [("t", "h"), ("th", "e"), (byte_key(ord(" ")), "the"), ("i", "n"), ("in", "g")]
for i, (l, r) in enumerate(merges):
    vocab[l + r] = 256 + i
added = [{"id": 300 + k, "content": c, "single_word": False, "lstrip": c == "<think>",
          "rstrip": c == "<think>", "normalized": False, "special": c != "<think>"}
         for k, c in enumerate(["<|endoftext|>", "<|im_start|>", "<|im_end|>", "<think>"])]
byte_level = {"type": "ByteLevel", "add_prefix_space": False, "use_regex": False}
tokenizer = {
    "added_tokens": added,
    "normalizer": {"type": "Sequence", "normalizers": [{"type": "NFC"}]},
    "pre_tokenizer": {"type": "Sequence", "pretokenizers": [
        {"type": "Split", "pattern": {"Regex": r"(?i:'s|'t)|[^\r\n\p{L}\p{N}]?\p{L}+|\p{N}|\s+(?!\S)|\s+"},
         "behavior": "Isolated", "invert": False}, byte_level]},
    "post_processor": {"type": "TemplateProcessing",
                       "single": [{"SpecialToken": {"id": "<|im_start|>"}}, {"Sequence": {"id": "A"}}],
                       "special_tokens": {"<|im_start|>": {"id": "<|im_start|>", "ids": [301]}}},
    "decoder": byte_level,
    "model": {"type": "BPE", "vocab": vocab, "merges": [[l, r] for l, r in merges]},
}
put("tokenizer", "seeds", "byte-level-bpe.json", json.dumps(tokenizer, ensure_ascii=False))
plain = dict(tokenizer, normalizer=None, post_processor=None,
             pre_tokenizer=dict(byte_level, add_prefix_space=True, use_regex=True))
put("tokenizer", "seeds", "gpt2-style.json", json.dumps(plain, ensure_ascii=False))
put("tokenizer", "regressions", "normalizer-nested-40000-deep.json",
    json.dumps(dict(tokenizer, normalizer=None), ensure_ascii=False).encode().replace(
        b'"normalizer": null', b'"normalizer": ' + nested(DEEP)))

fixtures = os.environ.get("KR_FIXTURES_DIR", os.path.join(ROOT, "..", "shared", "fixtures"))
with open(os.path.join(fixtures, "tokenizers", "qwen3", "tokenizer_config.json")) as f:
    config = json.load(f)
config["added_tokens_decoder"] = {"303": {"content": "<think>", "special": False},
                                  "310": {"content": "</think>", "special": False}}
put("tokenizer_config", "seeds", "chatml.json", json.dumps(config, ensure_ascii=False))
put("tokenizer_config", "regressions", "nested-40000-deep.json",
    b'{"eos_token": "<|im_end|>", "added_tokens_decoder": ' + nested(DEEP) + b"}")
put("tokenizer_config", "seeds", "special-tokens.json", json.dumps(
    {"eos_token": "<|im_end|>", "bos_token": None, "pad_token": {"content": "<|endoftext|>"},
     "added_tokens_decoder": {"300": {"content": "<|endoftext|>", "special": True}}}))


# --- marked PDFs and keys ----------------------------------------------------

def classic_pdf(objects, trailer_extra=b""):
    pdf = b"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"
    offsets = []
    for i, o in enumerate(objects):
        offsets.append(len(pdf))
        pdf += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(pdf)
    pdf += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for o in offsets:
        pdf += b"%010d 00000 n \n" % o
    pdf += (b"trailer\n<< /Size %d /Root 1 0 R" % (len(objects) + 1) + trailer_extra
            + b" >>\nstartxref\n%d\n%%%%EOF\n" % xref)
    return pdf


pages = [b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>"]
one_page = classic_pdf([b"<< /Type /Catalog /Pages 2 0 R >>"] + pages
                       + [b"<< /Title (Minutes) /Producer (test) >>"],
                       b" /Info 4 0 R /ID [<00112233> <44556677>]")
transcript_kind = b"http://cv.iptc.org/newscodes/digitalsourcetype/compositeWithTrainedAlgorithmicMedia"
crafted = classic_pdf([b"<< /Type /Catalog /Pages 2 0 R /Note (<Iptc4xmpExt:DigitalSourceType>"
                       + transcript_kind + b"</Iptc4xmpExt:DigitalSourceType>) >>"] + pages)
earlier = classic_pdf([b"<< /Type /Catalog /Pages 2 0 R /Note (<xmp:MetadataDate>"
                       b"2019-05-06T07:08:09Z</xmp:MetadataDate>) >>"] + pages)
put("pdf_verify", "seeds", "signed-one-page.pdf", b"%S" + one_page)
put("pdf_verify", "seeds", "unsigned.pdf", one_page)
put("pdf_verify", "regressions", "catalog-claims-another-kind.pdf", b"%S" + crafted)
put("pdf_sign", "seeds", "briefing.pdf", b"\x00" + one_page)
put("pdf_sign", "seeds", "with-transcript.pdf", b"\x01" + classic_pdf([b"<< /Type /Catalog /Pages 2 0 R >>"] + pages))
# Signed as a briefing, these verified as "briefing with transcript" and with
# a date years before their signing.
put("pdf_sign", "regressions", "catalog-claims-another-kind.pdf", b"\x00" + crafted)
put("pdf_sign", "regressions", "catalog-claims-an-earlier-date.pdf", b"\x00" + earlier)
# An earlier /Metadata that a search for the key, white space and a reference
# missed: the signed catalog named two metadata streams.
for name, catalog in (("after-a-comment", b"/Metadata%c\n4 0 R"),
                      ("after-nul", b"/Metadata\x004 0 R"),
                      ("escaped-name", b"/Met#61data 4 0 R"),
                      ("null-value", b"/Metadata null")):
    put("pdf_sign", "regressions", "catalog-metadata-%s.pdf" % name, b"\x00" + classic_pdf(
        [b"<< /Type /Catalog /Pages 2 0 R " + catalog + b" >>"] + pages
        + [b"<< /Title (Minutes) >>"]))
# A comment holding ">>" ended the catalog early; the new /Metadata was
# written into the comment.
put("pdf_sign", "regressions", "catalog-comment-holding-the-end.pdf", b"\x00" + classic_pdf(
    [b"<< /Type /Catalog /Pages 2 0 R % >> not the end\n>>"] + pages))


# A fixed throw-away pair (openssl genpkey -algorithm ed25519), so that the
# seeds stay the same.
seed_b64 = "iej1omC5o16LgPpVkBfPzfnG4PMRRPOr70adoNLCqZw="
public_b64 = "7Y7hCTqwvXOH/OU/HGFRAd8KkCG891Wi9PVWiAgDUBU="
put("mark_keys", "seeds", "all-files",
    ("pdf-signing-key %s\nwatermark-key 0x5EED1234\n" % seed_b64).encode() + SEP
    + ("# keys\npdf-statement 1 %s\ndetector-report 1 %s\n" % (public_b64, public_b64)).encode()
    + SEP + (seed_b64 + "\n").encode() + SEP + b"1234567\n")
put("mark_keys", "seeds", "user-file-only",
    ("pdf-statement 1 %s\npdf-signing-key %s\nreport-signing-key %s\n" % (public_b64, seed_b64, seed_b64)).encode())


# --- sessions, store, settings, manifest ------------------------------------

session = {"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "date": 757000000.5,
           "title": "Weekly sync", "transcript": "First paragraph.\n\nSecond paragraph.",
           "audioFileName": "rec.wav", "duration": 61.5, "paragraphStarts": [0, 30.25],
           "deletedAt": 757000100, "isPending": True,
           "briefings": {"auto": "Summary", "actions": "Do things"},
           "translationSource": "", "translationTarget": "de",
           "translatedTranscript": "Erster Absatz.", "translatedBriefings": {"auto": "Zusammenfassung"},
           "translatedTranscriptRefined": True, "translatedBriefingsRefined": {"auto": True},
           "detectedType": "meeting", "spokenLanguage": "en"}
put("session_json", "seeds", "full.json", json.dumps(session, indent=2))
minimal = {"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "date": 1, "title": "T", "transcript": ""}
put("session_json", "seeds", "minimal.json", json.dumps(minimal))
# 200 KB that overflowed the stack of every start; and a session that read
# although nested past the limit in a member nobody reads.
put("session_json", "regressions", "briefings-nested-100000-deep.json",
    json.dumps(minimal).encode()[:-1] + b', "briefings": ' + nested(100000) + b"}")
put("session_json", "regressions", "unknown-member-nested-65-deep.json",
    json.dumps(minimal).encode()[:-1] + b', "extra": ' + nested(64) + b"}")

with open(os.path.join(ROOT, "src", "KRPersistence", "tests", "StoreOpeningTests.cpp")) as f:
    source = f.read()
block = source[source.index("versionOneSchema = {"):]
block = block[:block.index("\n};")]
statements = []
for entry in re.split(r'\n    \{"', block)[1:]:
    statements.append("".join(re.findall(r'R"\((.*?)\)"', entry, re.S)))


def store(path, rename_column=False):
    db = sqlite3.connect(path)
    db.execute("PRAGMA page_size = 512")
    for s in statements:
        db.execute(s)
    db.execute("PRAGMA user_version = 10000")
    ids = ["6F9619FF-8B86-D011-B42D-00C04FC964FF", "0E984725-C51C-4BF4-9960-E1C80E27ABA0"]
    for i, m in enumerate(ids):
        db.execute("INSERT INTO Meeting (id, title, startedAt, duration, notes, statusRaw, "
                   "verticalRaw, isPending) VALUES (?, ?, ?, 12.5, 'Words.', 'complete', "
                   "'corporate', 0)", (m, "Session %d" % i, 100.0 * i))
        db.execute("INSERT INTO Insight (id, createdAt, kind, content, modelIdentifier, meeting) "
                   "VALUES (?, 1, 'auto', 'Gist', 'local', ?)", (ids[1 - i][:-1] + "1", m))
    db.commit()
    db.execute("VACUUM")
    db.close()
    with open(path, "rb") as f:
        data = f.read()
    if rename_column:
        at = data.index(b'"kind"', data.index(b'CREATE TABLE "Insight"'))
        data = data[:at + 4] + b"e" + data[at + 5:]
    return data


def crafted_store(path, *statements):
    """A store of the two sessions, then changed by another program."""
    store(path)
    db = sqlite3.connect(path)
    for s in statements:
        db.execute(s)
    db.commit()
    db.execute("VACUUM")
    db.close()
    with open(path, "rb") as f:
        return f.read()


with tempfile.TemporaryDirectory() as d:
    put("sqlite_store", "seeds", "two-sessions.store", store(os.path.join(d, "a.store")))
    # SQLite's integrity check passes it; every fetch of the sessions failed
    # while the list still showed them.
    put("sqlite_store", "regressions", "insight-column-renamed.store",
        store(os.path.join(d, "b.store"), rename_column=True))
    # Views with the table's columns passed every opening check; loading
    # never returned (an endless recursive CTE), or grew without bound.
    endless = ("WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) ")
    put("sqlite_store", "regressions", "view-in-place-of-insight.store", crafted_store(
        os.path.join(d, "c.store"),
        'ALTER TABLE "Insight" RENAME TO "InsightRows"',
        'CREATE VIEW "Insight" AS ' + endless + "SELECT printf('%08X-0000-0000-0000-"
        "000000000000', x) AS id, 1.0 AS createdAt, 'auto' AS kind, NULL AS templateID, "
        "'Gist' AS content, 'local' AS modelIdentifier, m.id AS meeting FROM n, \"Meeting\" m"))
    put("sqlite_store", "regressions", "view-of-meetings-times-a-cte.store", crafted_store(
        os.path.join(d, "d.store"),
        'ALTER TABLE "Meeting" RENAME TO "MeetingRows"',
        'CREATE VIEW "Meeting" AS ' + endless.replace("SELECT x + 1 FROM n",
                                                      "SELECT x + 1 FROM n WHERE x < 10000000")
        + 'SELECT m.* FROM "MeetingRows" m, n'))
    # Saving one new session into this store of two left one session.
    put("sqlite_store", "regressions", "trigger-deletes-other-meetings.store", crafted_store(
        os.path.join(d, "e.store"),
        'CREATE TRIGGER "keep_one" AFTER INSERT ON "Meeting" BEGIN '
        'DELETE FROM "Meeting" WHERE id <> NEW.id; END'))

put("settings", "seeds", "values.json", json.dumps(
    {"library.showsPlayer": True, "speed": 1.25, "name": "YES", "list": ["a", "b"],
     "nested": {"k": [1, 2, {"a": None}]}}, indent=2))
put("settings", "seeds", "empty.json", b"{}")
# Rewritten, indented, 25 MB larger on the next change.
put("settings", "regressions", "nested-5000-deep.json", b'{"k": ' + b"[" * 5000 + b"]" * 5000 + b"}")
put("settings", "regressions", "nested-40000-deep.json", b'{"k": ' + nested(DEEP) + b"}")
# Read through a double: the largest integer came back as the smallest, and
# 1e300 was cast to an integer it does not fit (undefined).
put("settings", "regressions", "integer-at-int64-max.json", b'{"k": 9223372036854775807}')
put("settings", "regressions", "integer-1e300.json", b'{"k": 1e300, "library.showsPlayer": -1e300}')

put("update_manifest", "seeds", "two-releases.json", json.dumps({"releases": [
    {"version": "1.2", "buildDate": "2025-03-01T10:00:00Z", "url": "https://example.org/1.2",
     "notes": "Faster."},
    {"version": "1.1", "buildDate": "2025-01-15", "url": "https://example.org/1.1"}]}, indent=1))
put("update_manifest", "regressions", "nested-40000-deep.json",
    b'{"releases": [' + nested(DEEP) + b"]}")
put("update_manifest", "seeds", "offset-date.json", json.dumps({"releases": [
    {"version": "2.0", "buildDate": "2026-06-01T10:00:00+02:00", "url": "https://example.org/dl?v=2"}]}))


# --- recordings and imported audio ------------------------------------------

def wav(frames, riff=None, data_size=None, fmt_size=16, extensible=False, rate=16000):
    audio = struct.pack("<%dh" % frames, *[(i * 997) % 20000 - 10000 for i in range(frames)])
    if extensible:
        fmt = struct.pack("<HHIIHHHHIH14s", 0xFFFE, 1, rate, rate * 2, 2, 16, 22, 16, 4, 1,
                          b"\x00\x00\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71")
    else:
        fmt = struct.pack("<HHIIHH", 1, 1, rate, rate * 2, 2, 16) + b"\0" * (fmt_size - 16)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt
    body += b"data" + struct.pack("<I", len(audio) if data_size is None else data_size) + audio
    return b"RIFF" + struct.pack("<I", len(body) if riff is None else riff) + body


for target in ("wav_header", "wav_repair"):
    put(target, "seeds", "finished.wav", wav(400))
    put(target, "seeds", "unfinished.wav", wav(300, riff=0, data_size=0))
    put(target, "seeds", "extensible.wav", wav(100, extensible=True))
    put(target, "seeds", "list-chunk.wav",
        wav(50)[:36] + b"LIST\x04\x00\x00\x00INFO" + wav(50)[36:])
# 44 bytes whose "fmt " chunk declares 4 GiB: read whole before it was checked.
huge_fmt = bytearray(wav(0))
huge_fmt[16:20] = struct.pack("<I", 0xFFFFFFF0)
put("wav_header", "regressions", "fmt-declares-4-GiB.wav", bytes(huge_fmt))
put("wav_repair", "regressions", "fmt-declares-4-GiB.wav", bytes(huge_fmt))

# The speech model's own reader of a file.
put("whisper_wav", "seeds", "16k-mono.wav", wav(400))
put("whisper_wav", "seeds", "48k.wav", wav(1200, rate=48000))
put("whisper_wav", "seeds", "extensible.wav", wav(100, extensible=True))
# 65,580 bytes declaring 1 Hz became 524,288,000 samples (2 GB).
put("whisper_wav", "regressions", "declares-1-Hz.wav", wav(32768, rate=1))

put("audio_import", "seeds", "pcm.wav", wav(800, rate=8000))
with tempfile.TemporaryDirectory() as d:
    for name, args in (("tone.mp3", ["-c:a", "libmp3lame", "-b:a", "32k"]),
                       ("tone.ogg", ["-c:a", "libvorbis", "-q:a", "0"]),
                       ("tone.flac", ["-c:a", "flac"])):
        out = os.path.join(d, name)
        subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                        "sine=frequency=440:sample_rate=8000:duration=0.3", "-ac", "1",
                        "-map_metadata", "-1", "-fflags", "+bitexact", "-flags:a", "+bitexact"]
                       + args + [out], check=True)
        with open(out, "rb") as f:
            put("audio_import", "seeds", name, f.read())
