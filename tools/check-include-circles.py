#!/usr/bin/env python3
"""Fails when the product's files include each other in a circle. A header and its source count as
one file; the files are those of app/, data/, reports/, platform/ and tools/ (not tests or
benchmarks). Prints each circle. Usage: check-include-circles.py SOURCE_DIR"""
import os
import re
import sys

root = sys.argv[1]
dirs = ['app', 'data', 'reports', 'platform', 'tools']
units = {}
for d in dirs:
    for base, _, files in os.walk(os.path.join(root, d)):
        for f in files:
            if f.endswith(('.h', '.cpp')):
                path = os.path.relpath(os.path.join(base, f), root)
                unit = path.rsplit('.', 1)[0]
                units.setdefault(unit, []).append(path)
graph = {u: set() for u in units}
for u, paths in units.items():
    for p in paths:
        for line in open(os.path.join(root, p), encoding='utf-8', errors='replace'):
            m = re.match(r'\s*#include "([^"]+)"', line)
            if m:
                target = m.group(1).rsplit('.', 1)[0]
                if target in units and target != u:
                    graph[u].add(target)
# The strongly connected components of the include graph (Tarjan): each of more than one file is a circle.
index = {}; low = {}; stack = []; on = set(); sccs = []; counter = [0]
sys.setrecursionlimit(10000)
def strong(v):
    index[v] = low[v] = counter[0]; counter[0] += 1; stack.append(v); on.add(v)
    for w in graph[v]:
        if w not in index:
            strong(w); low[v] = min(low[v], low[w])
        elif w in on:
            low[v] = min(low[v], index[w])
    if low[v] == index[v]:
        comp = []
        while True:
            w = stack.pop(); on.discard(w); comp.append(w)
            if w == v: break
        if len(comp) > 1: sccs.append(sorted(comp))
for v in graph:
    if v not in index: strong(v)
for c in sccs: print('circle:', ' <-> '.join(c))
sys.exit(1 if sccs else 0)
