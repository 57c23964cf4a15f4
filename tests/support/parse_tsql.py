"""Parses SQL Server statements with sqlglot's T-SQL dialect.

Reads statements from the file named by the first argument, one per line, and prints one line
per statement that does not parse ("line N: reason"). A filtered index's condition must be
what SQL Server takes there: comparisons of a column with constants (=, <>, <, >, IS [NOT]
NULL, IN a list of constants) joined by AND. Exit status 0 when every statement passed.

Debian's sqlglot predates CREATE INDEX over a table with its owner and a WHERE clause, so an
index statement is read in two parts: "CREATE [UNIQUE] INDEX name ON table (columns)" with
the owner left out, and its condition as the condition of a SELECT. A call in ODBC's escape
form "{CALL db..NAME(arguments)}" is checked for its form, and its arguments as expressions.
"""
import re
import sys

import sqlglot
from sqlglot import errors, exp

INDEX = re.compile(r'^CREATE (UNIQUE )?INDEX (\[[^\]]+\]) ON ((?:\[[^\]]+\]\.)?)(\[[^\]]+\]) (\(.*?\))(?: WHERE (.*))?$')
CALL = re.compile(r'^\{CALL (\w+\.\.)?(\w+)\((.*)\)\}$', re.IGNORECASE)


def parse(sql):
    trees = sqlglot.parse(sql, read='tsql', error_level=errors.ErrorLevel.RAISE)
    if len(trees) != 1 or trees[0] is None:
        raise ValueError('not one statement')
    return trees[0]


def filter_condition(tree):
    """Raises when a filtered index's condition is more than SQL Server allows there."""
    where = tree.find(exp.Where)
    def check(node):
        if isinstance(node, exp.Paren):
            return check(node.this)
        if isinstance(node, exp.And):
            check(node.this)
            check(node.expression)
            return
        if isinstance(node, exp.Not) and isinstance(node.this, exp.Is):
            node = node.this
        if isinstance(node, (exp.EQ, exp.NEQ, exp.GT, exp.GTE, exp.LT, exp.LTE, exp.Is)):
            if not isinstance(node.this, exp.Column):
                raise ValueError('a filter compares a column, not ' + node.this.sql())
            other = node.expression
            if not isinstance(other, (exp.Literal, exp.Null, exp.Neg)):
                raise ValueError('a filter compares with constants, not ' + other.sql())
            return
        if isinstance(node, exp.In):
            if not isinstance(node.this, exp.Column) or not all(isinstance(e, (exp.Literal, exp.Neg)) for e in node.expressions):
                raise ValueError('a filter IN takes a column and constants')
            return
        raise ValueError('a filtered index takes no ' + type(node).__name__ + ': ' + node.sql())
    check(where.this)


def check(sql):
    m = INDEX.match(sql)
    if m:
        parse('CREATE %sINDEX %s ON %s %s' % (m.group(1) or '', m.group(2), m.group(4), m.group(5)))
        if m.group(6):
            filter_condition(parse('SELECT 1 FROM %s WHERE %s' % (m.group(4), m.group(6))))
        return
    m = CALL.match(sql)
    if m:
        if m.group(3).strip():
            parse('SELECT ' + m.group(3))
        return
    if sql.startswith('{'):
        raise ValueError('an escape other than a procedure call')
    parse(sql)


def main():
    failed = 0
    with open(sys.argv[1], encoding='utf-8') as f:
        for n, line in enumerate(f, 1):
            sql = line.rstrip('\n')
            if not sql:
                continue
            try:
                check(sql)
            except Exception as e:  # the parser's own errors and ours
                failed += 1
                print('line %d: %s: %s' % (n, str(e).splitlines()[0] if str(e) else type(e).__name__, sql))
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
