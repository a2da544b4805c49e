"""Checks the demo's scenario files before they are written into the game.

The scenario language has no syntax errors: a stray period silently ends a message early, a
semicolon starts a comment, a comma in a choice text moves the label, and a misspelt label
or file name jump to nowhere. This reader follows the engine's lexer closely enough to catch
those mistakes and reports each one with its file and line.
"""

KEYWORDS = {"variable", "ifjamp", "jamp", "music", "sound", "title", "mix", "mask", "load",
            "reset", "textbox", "trans", "chapter", "label"}


class Scenario:
    def __init__(self, name, text):
        self.name = name
        self.texts = []     # (line, text)
        self.commands = []  # (line, word, argument)
        self.choices = []   # (line, label, text)
        self.problems = []
        self._read(text)

    def problem(self, line, message):
        self.problems.append(f"{self.name}:{line}: {message}")

    def _read(self, text):
        lines = text.split("\n")
        n = 0
        while n < len(lines):
            line = lines[n].split(";", 1)[0]
            stripped = line.lstrip(" \t")
            if stripped.startswith("@"):
                n = self._text_block(lines, n, line.index("@"))
                continue
            if stripped.startswith("#"):
                self._command(n + 1, stripped[1:])
            elif stripped.startswith("!"):
                n = self._choice_block(lines, n)
            elif stripped.strip():
                self.problem(n + 1, f"text outside any block is ignored: {stripped!r}")
            n += 1

    def _text_block(self, lines, n, at):
        first = n
        body = lines[n][at + 1:]
        pieces = []
        while True:
            if ";" in body.split(".", 1)[0]:
                self.problem(n + 1, "a semicolon inside a message starts a comment")
            if "." in body:
                before, after = body.split(".", 1)
                pieces.append(before)
                if after.split(";", 1)[0].strip():
                    self.problem(n + 1, f"a period ends the message before {after.strip()!r}")
                break
            pieces.append(body)
            n += 1
            if n == len(lines):
                self.problem(first + 1, "a message runs to the end of the file")
                break
            body = lines[n]
            if body.lstrip(" \t")[:1] in ("#", "@", "!"):
                self.problem(n + 1, "a line starts a new block inside an unfinished message")
        message = "\n".join(pieces)
        if len(message.encode("utf-8")) > 511:
            self.problem(first + 1, "a message is longer than 511 bytes")
        self.texts.append((first + 1, message))
        return n + 1

    def _command(self, line, rest):
        rest = rest.lstrip(" \t").rstrip("\r")
        word = ""
        while rest and rest[0] not in ' \t"$%':
            word, rest = word + rest[0], rest[1:]
        if not word:
            return
        argument, quoted = "", False
        for ch in rest:
            if ch == '"':
                quoted = not quoted
            elif quoted or ch not in " \t":
                argument += ch
        if quoted:
            self.problem(line, "an unclosed quotation mark drops the rest of the argument")
        if len(argument.encode("utf-8")) > 127:
            self.problem(line, "an argument is longer than 127 bytes")
        self.commands.append((line, word, argument))

    def _choice_block(self, lines, n):
        n += 1
        while n < len(lines):
            line = lines[n].rstrip("\r")
            if "!" in line:
                return n
            if ";" in line:
                self.problem(n + 1, "a semicolon inside a choice block starts a comment")
            if line.strip():
                if line.count(",") != 1:
                    self.problem(n + 1, "a choice line needs exactly one comma")
                else:
                    text, label = line.split(",")
                    self.choices.append((n + 1, label.replace(" ", ""), text))
            n += 1
        self.problem(n, "a choice block runs to the end of the file")
        return n

    def labels(self):
        return {arg for _, word, arg in self.commands if word == "label"}


def check(files, layers, assets, variables):
    """files: name -> text; layers: layer names; assets: archive -> set of entry names;
    variables: declared names. Returns the list of problems found."""
    scenarios = {name: Scenario(name, text) for name, text in files.items()}
    problems = []
    for s in scenarios.values():
        problems += s.problems
        labels = s.labels()

        def need_label(line, label, where=s, known=labels):
            if label not in known:
                problems.append(f"{where.name}:{line}: no label {label!r}")

        for line, word, arg in s.commands:
            if word not in KEYWORDS and word not in layers:
                problems.append(f"{s.name}:{line}: unknown command {word!r}")
            elif word == "jamp":
                need_label(line, arg)
            elif word == "ifjamp":
                condition, _, label = arg.partition(",")
                need_label(line, label)
            elif word == "variable":
                name = next((arg[:i] for i, ch in enumerate(arg) if ch in "=+-"), "")
                if name not in variables:
                    problems.append(f"{s.name}:{line}: undeclared variable {name!r}")
            elif word == "load":
                target, _, label = arg.partition(",")
                if target not in scenarios:
                    problems.append(f"{s.name}:{line}: no scenario file {target!r}")
                elif label and label not in scenarios[target].labels():
                    problems.append(f"{s.name}:{line}: no label {label!r} in {target}")
            elif word in layers and arg and arg not in assets["ga"]:
                problems.append(f"{s.name}:{line}: no picture {arg!r}")
            elif word == "music" and arg and arg not in assets["ma"]:
                problems.append(f"{s.name}:{line}: no music {arg!r}")
            elif word == "sound" and arg and arg not in assets["sa"]:
                problems.append(f"{s.name}:{line}: no sound {arg!r}")
        for line, label, _ in s.choices:
            need_label(line, label)
    return problems
