"""Validates documents against a JSON Schema with Debian's python3-jsonschema.

usage: validate_schema.py SCHEMA FOLDER

Every FOLDER/valid/*.json must validate and every FOLDER/invalid/*.json
must not; each that does otherwise is one line on standard output, and the
status is then 1. The schema itself is checked against its metaschema.
"""
import json
import pathlib
import sys

import jsonschema


def main():
    schema = json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))
    jsonschema.Draft202012Validator.check_schema(schema)
    validator = jsonschema.Draft202012Validator(schema)
    folder = pathlib.Path(sys.argv[2])
    wrong = 0
    checked = 0
    for expected in ("valid", "invalid"):
        for path in sorted((folder / expected).glob("*.json")):
            document = json.loads(path.read_text(encoding="utf-8"))
            errors = list(validator.iter_errors(document))
            checked += 1
            if expected == "valid" and errors:
                wrong += 1
                print(f"{path.name}: refused: {errors[0].message[:200]}")
            elif expected == "invalid" and not errors:
                wrong += 1
                print(f"{path.name}: accepted")
    if checked == 0:
        print("no documents")
        return 1
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
