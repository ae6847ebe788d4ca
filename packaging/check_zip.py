#!/usr/bin/env python3
"""Checks the Windows zip: check_zip.py sonbinder-win32.zip

Every entry carries the same time, that of the build or SOURCE_DATE_EPOCH,
not a fixed date of long ago; the programs, components and README are in
it; README.txt has CR LF line ends only and tells how a Dir.hed is written.
"""
import sys
import time
import zipfile


def main():
    failed = []
    with zipfile.ZipFile(sys.argv[1]) as z:
        entries = z.infolist()
        names = {e.filename for e in entries}
        for name in ["sonbinder.exe", "sonbinder-console.exe", "sonbinder-inspect.exe",
                     "Tunepress.dll", "Tallyforge.dll", "Packwright.dll", "README.txt",
                     "libebur128-COPYING.txt", "musl-COPYRIGHT.txt"]:
            if "sonbinder-win32/" + name not in names:
                failed.append("no " + name)
        times = {e.date_time for e in entries}
        if len(times) != 1:
            failed.append("entries with different times: %s" % sorted(times))
        stamp = min(times)
        # DOS times have no zone; the build writes them as UTC.
        seconds = time.mktime(stamp + (0, 0, -1)) - time.timezone
        if stamp[0] < 2020 or seconds > time.time() + 86400:
            failed.append("the entries' time %s is neither the build's nor SOURCE_DATE_EPOCH's" %
                          (stamp,))
        if "sonbinder-win32/libebur128-COPYING.txt" in names:
            licence = z.read("sonbinder-win32/libebur128-COPYING.txt")
            if b"Permission is hereby granted" not in licence:
                failed.append("libebur128-COPYING.txt is not libebur128's licence")
        if "sonbinder-win32/musl-COPYRIGHT.txt" in names:
            if b"musl as a whole is licensed" not in z.read("sonbinder-win32/musl-COPYRIGHT.txt"):
                failed.append("musl-COPYRIGHT.txt is not musl's licence")
        readme = z.read("sonbinder-win32/README.txt")
        if readme.count(b"\n") == 0 or readme.count(b"\n") != readme.count(b"\r\n"):
            failed.append("README.txt: %d line feeds, %d of them after CR" %
                          (readme.count(b"\n"), readme.count(b"\r\n")))
        for text in [b'"#SonBinder"', b'"a", 1, "se\\",', b"link-number offset",
                     b"Kind B: 16 bits, stereo, 44100 Hz"]:
            if text not in readme:
                failed.append("README.txt does not say %r" % text)
    for line in failed:
        print("%s: %s" % (sys.argv[1], line))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
