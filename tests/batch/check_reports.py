"""Reads back the JSON and SARIF reports of a batch run and checks their shape.

Usage: check_reports.py REPORT.json REPORT.sarif STDERR UMLAUT_WARNING

UMLAUT_WARNING holds the warning that app/u/UMLAUT.prg's one line is to get,
in that file's code page (CP437); the reports give it in UTF-8.
"""
import json
import sys

report = json.load(open(sys.argv[1], encoding="utf-8"))
sarif = json.load(open(sys.argv[2], encoding="utf-8"))
stderr = open(sys.argv[3], encoding="utf-8", errors="replace").read()
umlaut_warning = open(sys.argv[4], encoding="cp437").read()

assert report["tool"]["name"] == "prg2zarvo", report["tool"]
files = report["files"]
paths = [f["path"] for f in files]
assert paths == sorted(paths), paths

# Every diagnostic of the JSON report is a line of standard error, with the
# place in the output it lands at when the report gives one.
for f in files:
    for d in f["diagnostics"]:
        line = "%s:%d:%d: %s: %s [%s]" % (f["path"], d["line"], d["column"],
                                         d["severity"], d["message"], d["rule"])
        if d.get("output_line") is not None:
            line += " (%s:%d)" % (f["output"], d["output_line"])
        assert line + "\n" in stderr, line

umlaut = next(f for f in files if f["path"] == "app/u/UMLAUT.prg")
assert umlaut["diagnostics"][0]["message"] == umlaut_warning, umlaut
lf = next(f for f in files if f["path"] == "app/u/LF.prg")
assert lf["line_ends"] == "lf" and lf["diagnostics"][0]["rule"] == "lf-line-ends", lf
failed = [f for f in files if f["status"] == "failed"]
assert [f["path"] for f in failed] == ["app/u/bad.prg"], failed
assert report["summary"]["failed"] == 1 and report["summary"]["files"] == len(files)
assert sum(report["summary"]["rules"].values()) == sum(len(f["diagnostics"]) for f in files)

assert sarif["version"] == "2.1.0"
run = sarif["runs"][0]
driver = run["tool"]["driver"]
assert driver["name"] == "prg2zarvo" and driver["version"] == report["tool"]["version"]
ids = [rule["id"] for rule in driver["rules"]]
for rule in driver["rules"]:
    assert rule["shortDescription"]["text"] and rule["fullDescription"]["text"], rule
results = run["results"]
assert len(results) == sum(len(f["diagnostics"]) for f in files)
seen = set()
for result in results:
    assert ids[result["ruleIndex"]] == result["ruleId"], result
    assert result["level"] in ("warning", "note"), result
    location = result["locations"][0]["physicalLocation"]
    uri = location["artifactLocation"]["uri"]
    assert uri.startswith("app/") and "\\" not in uri, uri
    assert location["region"]["startLine"] >= 1 and location["region"]["startColumn"] >= 1
    key = (uri, result["partialFingerprints"]["prg2zarvo/v1"])
    assert key not in seen, key
    seen.add(key)
texts = [r["message"]["text"] for r in results
         if r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"] == "app/u/UMLAUT.prg"]
assert texts == [umlaut_warning], texts
print("reports ok")
