#!/usr/bin/env python3
"""Checks the sRGB profile that archived PDFs carry (assets/sRGB.icc): its generator still gives it
byte for byte, it is an ICC version 2 RGB display profile with a D50 white point, and through Little
CMS it maps sRGB white, black, the primaries, the secondaries and greys to the same colours (CIE Lab,
D50) as Little CMS's own sRGB, within 0.5 Delta E.
Usage: check_srgb_profile.py SOURCE_DIR"""
import ctypes
import ctypes.util
import importlib.util
import math
import os
import struct
import sys

root = sys.argv[1]
path = os.path.join(root, 'assets', 'sRGB.icc')
data = open(path, 'rb').read()
failures = []

spec = importlib.util.spec_from_file_location('make_srgb_icc', os.path.join(root, 'tools', 'make-srgb-icc.py'))
generator = importlib.util.module_from_spec(spec)
spec.loader.exec_module(generator)
if generator.profile() != data:
    failures.append('assets/sRGB.icc is not what tools/make-srgb-icc.py writes')

size, version = struct.unpack('>I4xI', data[:12])
if size != len(data) or data[36:40] != b'acsp':
    failures.append('the header does not describe the file')
if version >> 24 != 2 or data[12:24] != b'mntrRGB XYZ ':
    failures.append('not an ICC version 2 RGB display profile to XYZ')
tags = {}
for i in range(struct.unpack('>I', data[128:132])[0]):
    signature, offset, length = struct.unpack('>4sII', data[132 + 12 * i:144 + 12 * i])
    tags[signature] = data[offset:offset + length]


def xyz(tag):
    return [v / 65536 for v in struct.unpack('>3i', tags[tag][8:20])]


for tag in (b'desc', b'cprt', b'wtpt', b'rXYZ', b'gXYZ', b'bXYZ', b'rTRC', b'gTRC', b'bTRC'):
    if tag not in tags:
        failures.append('tag %s missing' % tag.decode())
if not failures:
    white = [sum(c) for c in zip(xyz(b'rXYZ'), xyz(b'gXYZ'), xyz(b'bXYZ'))]
    for name, value in (('media white point', xyz(b'wtpt')), ('sum of the colorants', white)):
        if any(abs(a - b) > 0.0005 for a, b in zip(value, (0.9642, 1.0, 0.8249))):
            failures.append('%s is %s, not D50' % (name, value))

library = ctypes.util.find_library('lcms2')
if not library:
    print('Little CMS not installed: colours not checked')
else:
    lcms = ctypes.CDLL(library)
    lcms.cmsOpenProfileFromMem.restype = ctypes.c_void_p
    lcms.cmsOpenProfileFromMem.argtypes = [ctypes.c_char_p, ctypes.c_uint32]
    lcms.cmsCreate_sRGBProfile.restype = ctypes.c_void_p
    lcms.cmsCreateLab4Profile.restype = ctypes.c_void_p
    lcms.cmsCreateLab4Profile.argtypes = [ctypes.c_void_p]
    lcms.cmsCreateTransform.restype = ctypes.c_void_p
    lcms.cmsCreateTransform.argtypes = [ctypes.c_void_p, ctypes.c_uint32, ctypes.c_void_p, ctypes.c_uint32,
                                        ctypes.c_uint32, ctypes.c_uint32]
    lcms.cmsDoTransform.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint32]
    TYPE_RGB_8 = (4 << 16) | (3 << 3) | 1
    TYPE_Lab_DBL = (1 << 22) | (10 << 16) | (3 << 3)
    RELATIVE_COLORIMETRIC = 1
    ours = lcms.cmsOpenProfileFromMem(data, len(data))
    if not ours:
        failures.append('Little CMS cannot read the profile')
    else:
        lab = lcms.cmsCreateLab4Profile(None)
        transforms = [lcms.cmsCreateTransform(p, TYPE_RGB_8, lab, TYPE_Lab_DBL, RELATIVE_COLORIMETRIC, 0)
                      for p in (ours, lcms.cmsCreate_sRGBProfile())]

        def to_lab(transform, rgb):
            source = (ctypes.c_ubyte * 3)(*rgb)
            out = (ctypes.c_double * 3)()
            lcms.cmsDoTransform(transform, source, out, 1)
            return list(out)

        colours = {'white': (255, 255, 255), 'black': (0, 0, 0), 'red': (255, 0, 0), 'green': (0, 255, 0),
                   'blue': (0, 0, 255), 'cyan': (0, 255, 255), 'magenta': (255, 0, 255),
                   'yellow': (255, 255, 0), 'grey 50%': (128, 128, 128), 'dark grey': (10, 10, 10),
                   'the report band blue': (192, 220, 255)}
        for name, rgb in colours.items():
            got, want = (to_lab(t, rgb) for t in transforms)
            delta = math.dist(got, want)
            print('%-22s Lab %6.2f %7.2f %7.2f  (Little CMS sRGB %6.2f %7.2f %7.2f)  dE %.3f' %
                  (name, *got, *want, delta))
            if delta > 0.5:
                failures.append('%s maps to Lab %s, not %s' % (name, got, want))
        white = to_lab(transforms[0], (255, 255, 255))
        if abs(white[0] - 100) > 0.01 or abs(white[1]) > 0.01 or abs(white[2]) > 0.01:
            failures.append('white is Lab %s, not 100 0 0' % white)

for failure in failures:
    print('FAIL:', failure)
sys.exit(1 if failures else 0)
