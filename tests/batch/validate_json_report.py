"""Validates JSON reports of prg2zarvo against the report's JSON Schema.

Usage: validate_json_report.py SCHEMA REPORT...
Prints each violation and exits 1 when there is any.
"""
import json
import sys

import jsonschema

schema = json.load(open(sys.argv[1], encoding="utf-8"))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
violations = 0
for path in sys.argv[2:]:
    report = json.load(open(path, encoding="utf-8"))
    for error in validator.iter_errors(report):
        print("%s: %s: %s" % (path, error.json_path, error.message))
        violations += 1
sys.exit(1 if violations else 0)
