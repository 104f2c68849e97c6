"""The program through AT-SPI, as a screen reader reads it (run by run-under-atspi.sh).

Starts the program, dumps its tree of accessible objects and checks what a screen reader needs:
the main window is a dialog whose controls have distinct names and roles, labels are linked to
their controls, nothing hidden from sight is exposed; a report runs through its button's accessible
action, and its preview's page in view is a document named after the page whose text reads the
report. Prints the tree; exits non-zero with the failed checks.
"""
import os
import subprocess
import sys
import time

import pyatspi

program = sys.argv[1]
failures = []


def check(condition, what):
    print(("ok    " if condition else "FAIL  ") + what)
    if not condition:
        failures.append(what)


def wait_for(find, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    return None


def children(node):
    try:
        return [node.getChildAtIndex(i) for i in range(node.childCount)]
    except Exception:
        return []


def walk(node, depth=0):
    yield node, depth
    for child in children(node):
        if child is not None:
            yield from walk(child, depth + 1)


def dump(node):
    for each, depth in walk(node):
        print("  " * depth + f"{each.getRoleName()} {each.name!r}")


def named(root, role, name):
    return [n for n, _ in walk(root) if n.getRoleName() == role and n.name == name]


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "YVOreport":
            return app
    return None


def window(app, role, name):
    for top in children(app):
        if top is not None and top.getRoleName() == role and top.name == name:
            return top
    return None


started = subprocess.Popen([program], env=dict(os.environ))
try:
    app = wait_for(application)
    check(app is not None, "the program is on the accessibility bus")
    if app is None:
        sys.exit(1)
    main = wait_for(lambda: window(app, "dialog", "Corvessa Report Generator"))
    check(main is not None, "the main window is a dialog named after the program")
    if main is None:
        dump(app)
        sys.exit(1)
    print("The main window:")
    dump(main)

    for role, name in [("spin button", "Payment date from"), ("spin button", "Payment date to"),
                       ("list", "Product categories"), ("radio button", "Income"),
                       ("radio button", "Expense"), ("radio button", "Both"),
                       ("push button", "Detailed Report"), ("push button", "Summary Report"),
                       ("push button", "Open Invoices"), ("push button", "Check All"),
                       ("push button", "UnCheck All"), ("push button", "Close")]:
        check(len(named(main, role, name)) == 1, f"one {role} named {name!r}")
    texts = [n.name for n, _ in walk(main)]
    check("4. Choose Report" not in texts, "the heading under the list is not exposed")
    check("UnCheckAll" not in texts, "the hidden buttons are not exposed")
    start = named(main, "spin button", "Payment date from")
    if start:
        labels = [target.name for relation in start[0].getRelationSet()
                  if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
                  for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
        check("1. Payment Date" in labels, "the start date is labelled by its heading")

    # The button's action runs the report; the action's call returns only when its preview closes,
    # so another process presses the button while this one reads the preview.
    subprocess.Popen([sys.executable, "-c", """
import pyatspi
for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "YVOreport":
        for top in (app.getChildAtIndex(i) for i in range(app.childCount)):
            stack = [top]
            while stack:
                node = stack.pop()
                if node.getRoleName() == "push button" and node.name == "Summary Report":
                    try:
                        node.queryAction().doAction(0)
                    except Exception:
                        pass
                    raise SystemExit
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
"""])
    preview = wait_for(lambda: window(app, "frame", "Print Preview"))
    check(preview is not None, "the Summary Report's preview opened through the button's action")
    if preview is None:
        dump(app)
        sys.exit(1)
    page = wait_for(lambda: [n for n, _ in walk(preview)
                             if n.getRoleName() == "document frame" and n.name.startswith("Page 1 of")])
    check(bool(page), "the page in view is a document named 'Page 1 of ...'")
    print("The preview:")
    dump(preview)
    if page:
        text = page[0].queryText()
        content = text.getText(0, text.characterCount)
        print("The first page's text:\n" + content)
        check(content.startswith("Summary Report"), "the page's text starts with the report's title")
        check("Paid date between" in content, "the page's text holds the date caption")
    for role, name in [("text", "Page number"), ("combo box", "Zoom"), ("tree", "Contents"),
                       ("list", "Thumbnails")]:
        check(len(named(preview, role, name)) == 1, f"the preview's {role} is named {name!r}")
finally:
    started.terminate()
    started.wait(10)

sys.exit(1 if failures else 0)
