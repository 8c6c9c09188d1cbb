#!/usr/bin/python3
"""The program as a screen reader hears it over AT-SPI.

Started by screen-reader.sh inside its own display and session bus: starts
the program, walks each tool and the dialogs that can be opened without
changing anything (every one is cancelled), and prints one line per fault.
Exit status 1 when anything was heard wrong.
"""
import os
import subprocess
import sys
import time

import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi, GLib  # noqa: E402
import pyatspi  # noqa: E402

PROGRAM, VICTIMS = sys.argv[1], sys.argv[2]
ACTIONABLE = {'push button', 'check box', 'radio button', 'toggle button', 'page tab', 'list item',
              'table cell', 'text', 'entry', 'combo box', 'menu item', 'spin button', 'tree item'}
faults = []


def trace(what):
    if os.environ.get('TV_WALK_TRACE'):
        print('%.1f %s' % (time.time() % 1000, what), flush=True)


def fault(what):
    faults.append(what)
    print('FAULT ' + what, flush=True)


def states(obj):
    return obj.getState()


def showing(obj):
    return states(obj).contains(pyatspi.STATE_SHOWING)


def described(obj):
    return "%s '%s'" % (obj.getRoleName(), obj.name)


def extents(obj):
    try:
        box = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height
    except Exception:
        return None


def app():
    for found in pyatspi.Registry.getDesktop(0):
        if found is not None and found.name == 'tarnwick-vantoly':
            return found
    return None


def windows():
    found = app()
    return [w for w in found if w is not None and showing(w)] if found is not None else []


def find(root, role, name=None, only_showing=True):
    if root is None:
        return None
    if root.getRoleName() == role and (name is None or root.name == name) and (not only_showing or showing(root)):
        return root
    for child in root:
        if child is not None:
            hit = find(child, role, name, only_showing)
            if hit:
                return hit
    return None


def find_all(root, role):
    out = []
    if root is None:
        return out
    if root.getRoleName() == role and showing(root):
        out.append(root)
    for child in root:
        if child is not None:
            out.extend(find_all(child, role))
    return out


def dialog(name):
    """The showing dialog or alert named `name`, in a window of its own or inside the main one."""
    for window in windows():
        for role in ('dialog', 'alert'):
            hit = find(window, role, name)
            if hit:
                return hit
    return None


def wait_for(test, seconds=5.0):
    end = time.time() + seconds
    while time.time() < end:
        try:
            value = test()
        except GLib.Error:
            value = None
        if value:
            return value
        time.sleep(0.1)
    return None


def act(obj, action=0):
    """Does the object's action; one that opens a modal dialog answers only
    once it closes, so the call is not waited for."""
    if obj is None:
        fault('nothing to act on where something was expected')
        return
    action_face = obj.queryAction()
    Atspi.set_timeout(250, 15000)
    try:
        action_face.doAction(action)
    except GLib.Error:
        pass
    finally:
        Atspi.set_timeout(5000, 15000)


def keys(*names):
    subprocess.run(['xdotool', 'key', '--clearmodifiers'] + list(names), check=False)
    time.sleep(0.3)


def walk_faults(root, where):
    """No showing actionable object without a name, nothing showing outside the window."""
    window = extents(root)

    def walk(obj, depth):
        if obj is None or depth > 40 or not showing(obj):
            return
        role = obj.getRoleName()
        enabled = states(obj).contains(pyatspi.STATE_ENABLED)
        if role in ACTIONABLE and enabled and not obj.name.strip():
            fault('%s: %s has no name' % (where, described(obj)))
        box = extents(obj)
        if window and box and box[2] > 0 and box[3] > 0 and (
                box[0] >= window[0] + window[2] or box[1] >= window[1] + window[3]
                or box[0] + box[2] <= window[0] or box[1] + box[3] <= window[1]):
            fault('%s: %s at %s is showing outside the window' % (where, described(obj), box))
            return
        for child in obj:
            walk(child, depth + 1)

    walk(root, 0)


def expect(cond, what):
    if not cond:
        fault(what)
    return cond


def main_window():
    return wait_for(lambda: next((w for w in windows() if w.getRoleName() == 'frame'), None), 15)


def tool_tabs(frame):
    tabs = find(frame, 'page tab list', 'Tools')
    return [t for t in tabs if t is not None and t.getRoleName() == 'page tab'] if tabs else []


def check_tools(frame):
    tabs = tool_tabs(frame)
    expect(len(tabs) == 6, 'the navigation holds %d page tabs, not 6' % len(tabs))
    for index, tab in enumerate(tabs):
        act(tab)
        if not wait_for(lambda: states(tab).contains(pyatspi.STATE_SELECTED), 3):
            fault('page tab %s is not selected once chosen' % tab.name)
        others = [t.name for t in tabs if t is not tab and states(t).contains(pyatspi.STATE_SELECTED)]
        expect(not others, 'with %s chosen, %s also selected' % (tab.name, others))
        time.sleep(0.8)  # the screen slides in
        walk_faults(frame, tab.name)


def tick_cells(table, column, columns):
    cells = [c for c in table if c is not None and c.getRoleName() == 'table cell']
    return cells[column::columns]


def check_erase_list(frame):
    tabs = tool_tabs(frame)
    act(tabs[0])
    time.sleep(0.6)
    act(wait_for(lambda: find(frame, 'push button', 'Add')))
    panel = wait_for(lambda: dialog('Add'))
    if not expect(panel, 'the open panel is not a dialog named "Add"'):
        return
    walk_faults(panel, 'open panel')
    trace('open panel at %r' % panel.description)
    # From the root folder down to the files made for this walk, typed as a
    # keyboard user picks a folder.
    up = find(panel, 'push button', 'Up')
    for _ in range(12):  # Up at the root stays there
        act(up)
        time.sleep(0.1)
    trace('open panel at %r' % panel.description)
    for part in [p for p in VICTIMS.split('/') if p]:
        # Typed once the folder's listing has come in, as a search of its own.
        time.sleep(1.0)
        subprocess.run(['xdotool', 'type', '--delay', '20', part], check=False)
        keys('Return')
        wait_for(lambda: panel.description.endswith('/' + part), 3)
        trace('open panel at %r' % panel.description)
    time.sleep(1.0)
    keys('Down', 'ctrl+a')
    act(find(panel, 'push button', 'Add'))
    table = wait_for(lambda: find(frame, 'table cell', 'a.txt') and find(frame, 'table'))
    if not expect(table, 'the chosen files are not in the erase list'):
        return
    headers = len([c for c in table if c is not None and c.getRoleName() == 'table column header'])
    ticks = tick_cells(table, 0, headers)
    expect(len(ticks) == 2 and all(t.name for t in ticks), 'the erase list ticks are %s' % [t.name for t in ticks])
    expect(all(states(t).contains(pyatspi.STATE_CHECKED) for t in ticks), 'a chosen file is not heard as ticked')
    # Space on the focused row flips its tick, and the reader hears it.
    # (the list reloads on a tick: its cells are asked for afresh)
    def first_ticked():
        return states(tick_cells(find(frame, 'table'), 0, headers)[0]).contains(pyatspi.STATE_CHECKED)
    keys('Home')
    keys('space')
    expect(wait_for(lambda: not first_ticked(), 2), 'Space did not untick a.txt as heard')
    keys('space')
    expect(wait_for(first_ticked, 2), 'Space did not tick a.txt again as heard')
    walk_faults(frame, 'erase list')

    act(find(frame, 'push button', 'Erasure Method'))
    levels = wait_for(lambda: dialog('Erasure Method'))
    if expect(levels, 'the erasure method panel is not a dialog named "Erasure Method"'):
        choices = find_all(levels, 'radio button')
        expect(len(choices) == 5 and all(c.name for c in choices),
               'the erasure levels are heard as %s' % [c.name for c in choices])
        checked = [c.name for c in choices if states(c).contains(pyatspi.STATE_CHECKED)]
        expect(len(checked) == 1, 'the chosen erasure level is heard as %s' % checked)
        walk_faults(frame, 'erasure method panel')
        act(find(levels, 'push button', 'Cancel'))
        wait_for(lambda: not dialog('Erasure Method'), 3)

    act(find(frame, 'push button', 'Erasure History'))
    history = wait_for(lambda: dialog('Erasure History'))
    if expect(history, 'the history panel is not a dialog named "Erasure History"'):
        act(find(history, 'push button', 'Close'))
        wait_for(lambda: not dialog('Erasure History'), 3)

    act(find(frame, 'push button', 'Erase Now'))
    confirm = wait_for(lambda: dialog('Erase the selected items?'))
    if expect(confirm, 'the erase confirmation is not a dialog named by its question'):
        expect(confirm.description, 'the erase confirmation has no body')
        act(find(confirm, 'push button', 'Cancel'))
        wait_for(lambda: not dialog('Erase the selected items?'), 3)
        time.sleep(0.5)
        walk_faults(frame, 'erase list after a cancelled confirmation')


def check_wiper(frame):
    tabs = tool_tabs(frame)
    act(tabs[1])
    time.sleep(0.8)
    table = find(frame, 'table')
    if table is None:
        return
    headers = len([c for c in table if c is not None and c.getRoleName() == 'table column header'])
    ticks = tick_cells(table, 0, headers)
    if not ticks:
        print('note: no volume listed to choose in the wiper', flush=True)
        return
    # Chosen by a click on its tick.
    box = extents(ticks[0])
    subprocess.run(['xdotool', 'mousemove', str(box[0] + box[2] // 2), str(box[1] + box[3] // 2), 'click', '1'],
                   check=False)
    expect(wait_for(lambda: states(ticks[0]).contains(pyatspi.STATE_CHECKED), 2),
           'the chosen volume %s is not heard as ticked' % ticks[0].name)
    act(find(frame, 'push button', 'Wipe Now'))
    confirm = wait_for(lambda: dialog('Wipe the selected drive?'))
    if expect(confirm, 'the wipe confirmation is not a dialog named by its question'):
        walk_faults(confirm, 'wipe confirmation')
        expect('<' not in confirm.description, 'markup heard in %r' % confirm.description)
        act(find(confirm, 'push button', 'Cancel'))
        wait_for(lambda: not dialog('Wipe the selected drive?'), 3)
        time.sleep(0.5)
        walk_faults(frame, 'wiper after a cancelled confirmation')


def check_disk_manager(frame):
    tabs = tool_tabs(frame)
    act(tabs[3])
    time.sleep(0.8)
    rows = find_all(frame, 'list item')
    expect(rows and all(r.name for r in rows), 'the Disk Manager rows are heard as %s' % [r.name for r in rows])
    for row in rows:
        for label in find_all(row, 'label'):
            expect('<' not in label.description, 'markup heard in %s: %r' % (described(label), label.description))


def check_about(frame):
    act(find(frame, 'menu item', 'Tarnwick Vantoly'))
    act(wait_for(lambda: find(frame, 'menu item', 'About Tarnwick Vantoly')))
    about = wait_for(lambda: dialog('About Tarnwick Vantoly'))
    if expect(about, 'About is not a dialog named "About Tarnwick Vantoly"'):
        walk_faults(about, 'About')
        keys('Escape')
        wait_for(lambda: not dialog('About Tarnwick Vantoly'), 3)


def run():
    Atspi.set_timeout(5000, 15000)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON='1', QT_ACCESSIBILITY='1')
    program = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        trace('-- started')
        frame = main_window()
        if not frame:
            fault('the program never showed its window to the screen reader')
            return
        expect(frame.name == 'Tarnwick Vantoly', 'the window is named %r' % frame.name)
        # Typed keys go to the window: there is no window manager to give it the keyboard.
        subprocess.run(['xdotool', 'search', '--sync', '--onlyvisible', '--name', '^Tarnwick Vantoly$',
                        'windowfocus', '--sync'], check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=10)
        for step in (check_tools, check_erase_list, check_wiper, check_disk_manager, check_about):
            trace('-- ' + step.__name__)
            step(frame)
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
            program.wait()


run()
print('%d fault(s)' % len(faults))
sys.exit(1 if faults else 0)
