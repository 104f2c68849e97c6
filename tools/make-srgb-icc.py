#!/usr/bin/env python3
"""Writes the sRGB colour profile that archived PDF files (PDF/A-1b) name as their output intent: a
small ICC version 2 display profile, RGB to XYZ, of a matrix and three tone curves.

- primaries and white point of IEC 61966-2.1 (sRGB): red 0.64/0.33, green 0.30/0.60, blue 0.15/0.06,
  white D65 0.3127/0.3290;
- colorants adapted to the profile connection space's D50 white with the Bradford transform, as ICC
  profiles carry them, so that RGB white maps to D50 and the media white point is D50;
- the sRGB tone curve (linear below 0.04045, else ((v + 0.055) / 1.055) ^ 2.4) as a table of 1,024
  entries, one curve shared by the three channels.

The profile is committed as assets/sRGB.icc; run this again after changing it:
    tools/make-srgb-icc.py assets/sRGB.icc
The output is the same byte for byte on every run (the profile's date is fixed)."""
import struct
import sys

D50 = (0.9642, 1.0, 0.8249)  # the ICC profile connection space's white, as ICC writes it
PRIMARIES = ((0.64, 0.33), (0.30, 0.60), (0.15, 0.06))
WHITE_D65 = (0.3127, 0.3290)
CURVE_ENTRIES = 1024
DESCRIPTION = 'sRGB IEC61966-2.1 (Corvessa Report Generator)'
COPYRIGHT = 'No copyright, use freely'
DATE = (2026, 1, 1, 0, 0, 0)


def xyz(x, y):
    return (x / y, 1.0, (1 - x - y) / y)


def mul(m, v):
    return tuple(sum(m[r][c] * v[c] for c in range(3)) for r in range(3))


def matmul(a, b):
    return [[sum(a[r][k] * b[k][c] for k in range(3)) for c in range(3)] for r in range(3)]


def inverse(m):
    (a, b, c), (d, e, f), (g, h, i) = m
    det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g)
    return [[(e * i - f * h) / det, (c * h - b * i) / det, (b * f - c * e) / det],
            [(f * g - d * i) / det, (a * i - c * g) / det, (c * d - a * f) / det],
            [(d * h - e * g) / det, (b * g - a * h) / det, (a * e - b * d) / det]]


def colorants():
    """The XYZ of full red, green and blue, adapted to D50 (columns of the RGB to PCS matrix)."""
    white = xyz(*WHITE_D65)
    columns = [xyz(*p) for p in PRIMARIES]
    m = [[columns[c][r] for c in range(3)] for r in range(3)]
    scale = mul(inverse(m), white)  # each primary's share of white
    rgb_to_xyz = [[m[r][c] * scale[c] for c in range(3)] for r in range(3)]
    bradford = [[0.8951, 0.2664, -0.1614], [-0.7502, 1.7135, 0.0367], [0.0389, -0.0685, 1.0296]]
    source, target = mul(bradford, white), mul(bradford, D50)
    cone = [[target[r] / source[r] if r == c else 0.0 for c in range(3)] for r in range(3)]
    adapt = matmul(inverse(bradford), matmul(cone, bradford))
    d50 = matmul(adapt, rgb_to_xyz)
    return [tuple(d50[r][c] for r in range(3)) for c in range(3)]


def s15fixed16(v):
    return struct.pack('>i', round(v * 65536))


def xyz_tag(v):
    return b'XYZ ' + bytes(4) + b''.join(s15fixed16(c) for c in v)


def srgb_to_linear(v):
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def curve_tag():
    table = [round(srgb_to_linear(i / (CURVE_ENTRIES - 1)) * 65535) for i in range(CURVE_ENTRIES)]
    return b'curv' + bytes(4) + struct.pack('>I', CURVE_ENTRIES) + struct.pack('>%dH' % CURVE_ENTRIES, *table)


def description_tag(text):
    ascii_text = text.encode('ascii') + b'\0'
    return (b'desc' + bytes(4) + struct.pack('>I', len(ascii_text)) + ascii_text +
            struct.pack('>II', 0, 0) +  # no Unicode description
            struct.pack('>HB', 0, 0) + bytes(67))  # no ScriptCode description


def text_tag(text):
    return b'text' + bytes(4) + text.encode('ascii') + b'\0'


def profile():
    red, green, blue = colorants()
    curve = curve_tag()
    tags = [(b'desc', description_tag(DESCRIPTION)), (b'cprt', text_tag(COPYRIGHT)),
            (b'wtpt', xyz_tag(D50)), (b'rXYZ', xyz_tag(red)), (b'gXYZ', xyz_tag(green)),
            (b'bXYZ', xyz_tag(blue)), (b'rTRC', curve), (b'gTRC', curve), (b'bTRC', curve)]
    # Tag data after the header and the tag table, each on a 4-byte boundary; the three tone curves
    # share one copy.
    offset = 128 + 4 + 12 * len(tags)
    table, data, placed = b'', b'', {}
    for signature, body in tags:
        if body not in placed:
            while (offset + len(data)) % 4:
                data += b'\0'
            placed[body] = offset + len(data)
            data += body
        table += signature + struct.pack('>II', placed[body], len(body))
    while len(data) % 4:
        data += b'\0'
    size = offset + len(data)
    header = (struct.pack('>I', size) + bytes(4) +       # size, preferred CMM: none
              struct.pack('>I', 0x02100000) +             # version 2.1
              b'mntr' + b'RGB ' + b'XYZ ' +               # display device, RGB data, XYZ PCS
              struct.pack('>6H', *DATE) + b'acsp' +
              bytes(4) + struct.pack('>I', 0) +           # primary platform: none; flags
              bytes(4) + bytes(4) + bytes(8) +            # device manufacturer, model, attributes
              struct.pack('>I', 0) +                      # rendering intent: perceptual
              b''.join(s15fixed16(c) for c in D50) +      # the PCS illuminant
              bytes(4) + bytes(44))                       # creator: none; reserved
    assert len(header) == 128
    return header + struct.pack('>I', len(tags)) + table + data


if __name__ == '__main__':
    if len(sys.argv) != 2:
        sys.exit('usage: make-srgb-icc.py OUT.icc')
    with open(sys.argv[1], 'wb') as out:
        out.write(profile())
