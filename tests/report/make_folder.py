"""Writes a large resource folder for the report's tests: 10,000 keys in the
source language (Korean) and the other eight languages lagging behind it by
different amounts, with values of every length in each language's script and
a few problems of the kinds translators make (a key given twice, blanks
around a value, a value in quotes). The same folder every time.

Usage: make_folder.py FOLDER [KEYS]
"""
import os
import random
import sys

# (file, share of the source's keys it lacks, letters its values are made of)
LANGUAGES = [
    ("QXResKor.ini", 0.00, "가나다라마바사아자차카타파하한국어설정확인취소"),
    ("QXResJpn.ini", 0.01, "あいうえおかきくけこさしすせそ日本語設定"),
    ("QXResEng.ini", 0.00, "abcdefghijklmnopqrstuvwxyz"),
    ("QXResChn.ini", 0.03, "的一是不了人我在有他这中大来上国个到说们"),
    ("QXResDeu.ini", 0.02, "abcdefghijklmnopqrstuvwxyzäöüß"),
    ("QXResRus.ini", 0.08, "абвгдежзийклмнопрстуфхцчшщыэюя"),
    ("QXResFra.ini", 0.01, "abcdefghijklmnopqrstuvwxyzéèàçù"),
    ("QXResCze.ini", 0.15, "abcdefghijklmnopqrstuvwxyzáčďéěíňóřšťúůýž"),
    ("QXResCht.ini", 0.05, "的一是不了人我在有他這中大來上國個到說們"),
]
PREFIXES = ["BTN", "MSG", "MENU", "DLG", "TIP", "ERR", "TITLE"]


def keys(count):
    out = ["PRODUCT_NAME"]
    for i in range(1, count):
        out.append("%s_%05d" % (PREFIXES[i % len(PREFIXES)], i))
    return out


def word_count(rng):
    # Mostly short captions, some sentences, one in a hundred a long help text.
    r = rng.random()
    return 1 if r < 0.3 else rng.randint(2, 12) if r < 0.99 else rng.randint(60, 250)


def text(rng, letters, lengths=None):
    if lengths is None:
        lengths = [rng.randint(2, 7) for _ in range(word_count(rng))]
    return " ".join("".join(rng.choice(letters) for _ in range(n)) for n in lengths)


def write(folder, count=10000):
    os.makedirs(folder, exist_ok=True)
    all_keys = keys(count)
    # A key's texts have the same words' lengths in every language, as
    # translations of one caption have about its length.
    shape = random.Random(999)
    words = [[shape.randint(2, 7) for _ in range(word_count(shape))] for _ in all_keys]
    for n, (name, lacks, letters) in enumerate(LANGUAGES):
        rng = random.Random(1000 + n)
        lines = ["[STRINGTABLE]"]
        for i, key in enumerate(all_keys):
            if i and rng.random() < lacks:
                continue
            value = "QX Suite" if i == 0 else text(rng, letters, words[i])
            r = rng.random()
            if r < 0.02:
                value += "\\n" + text(rng, letters)  # a line break, as the loader reads it
            elif r < 0.0025 + 0.02:
                value = '"%s"' % value
            lines.append("%s=%s" % (key, value))
            if rng.random() < 0.001:
                lines.append("%s=%s" % (key, text(rng, letters)))  # given again
        if n == 5:
            lines += ["RUS_ONLY_%02d=%s" % (i, text(rng, letters)) for i in range(5)]
        with open(os.path.join(folder, name), "wb") as f:
            f.write(b"\xef\xbb\xbf" + "\n".join(lines).encode("utf-8") + b"\n")


if __name__ == "__main__":
    write(sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10000)
