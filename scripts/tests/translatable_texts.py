#!/usr/bin/python3
"""Fails when a text of the shipped string tables is one lupdate cannot find in
the sources, when a table still writes a placeholder QString::arg cannot fill,
or when a table leaves a text untranslated.

The tables are kept by hand as well as by lupdate; a text that lupdate does not
see (a key built at run time, or looked up through a variable without a
QT_TRANSLATE_NOOP mark) would be dropped by the next lupdate run, and its
translations with it.

usage: translatable_texts.py <lupdate> <source dir> <work dir>
"""
import glob
import html
import os
import re
import subprocess
import sys

CONTEXT = "KestrelRoom"


def messages(path):
    """(source, translation element) of each live message of our context."""
    text = open(path, encoding="utf-8").read()
    for context in re.finditer(r"<context>\s*<name>(.*?)</name>(.*?)</context>", text, re.S):
        if context.group(1) != CONTEXT:
            continue
        for message in re.finditer(r"<message[^>]*>(.*?)</message>", context.group(2), re.S):
            body = message.group(1)
            if 'type="obsolete"' in body or 'type="vanished"' in body:
                continue
            source = html.unescape(re.search(r"<source>(.*?)</source>", body, re.S).group(1))
            translation = re.search(r"<translation[^>]*>.*?</translation>|<translation[^>]*/>",
                                    body, re.S)
            yield source, translation.group(0) if translation else ""


def sources(path):
    return {source for source, _ in messages(path)}


def untranslated(translation):
    """An entry Qt would show in English: marked unfinished, or with no text."""
    if not translation or 'type="unfinished"' in translation:
        return True
    forms = re.findall(r"<numerusform[^>]*>(.*?)</numerusform>", translation, re.S)
    if forms:
        return any(not form.strip() for form in forms)
    return not re.sub(r"<[^>]*>", "", translation).strip()


def main():
    lupdate, root, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    seen_ts = os.path.join(work, "seen.ts")
    if os.path.exists(seen_ts):
        os.remove(seen_ts)
    folders = sorted(glob.glob(os.path.join(root, "src", "*", "src")) +
                     glob.glob(os.path.join(root, "src", "*", "include")))
    subprocess.run([lupdate, "-silent", "-no-obsolete", *folders, "-ts", seen_ts],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seen = sources(seen_ts)

    failures = []
    tables = sorted(glob.glob(os.path.join(root, "resources", "translations", "**", "*.ts"),
                              recursive=True))
    for table in tables:
        name = os.path.relpath(table, root)
        for text, translation in sorted(messages(table)):
            if text not in seen:
                failures.append(f"{name}: lupdate does not find {text!r} in the sources")
            if untranslated(translation):
                failures.append(f"{name}: {text!r} is not translated")
        raw = open(table, encoding="utf-8").read()
        for old in sorted(set(re.findall(r"%(?:\d+\$)?(?:@|lld)", raw))):
            failures.append(f"{name}: writes {old!r}, which QString::arg does not fill")
    print(f"{len(seen)} texts found by lupdate, {len(tables)} tables read")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
