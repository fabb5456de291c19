# Turns pasmo's -d trace of an assembly and its source into a listing in the
# layout z80model reads: line number, address, up to four code bytes, source text.
# Statements longer than four bytes go on continuation lines numbered "NNNN+".
#   pasmo -d prog.asm prog.bin | awk -f pasmo_to_lst.awk - prog.asm > prog.lst

function hexword(s) { return s ~ /^[0-9A-Fa-f][0-9A-Fa-f]?[0-9A-Fa-f]?[0-9A-Fa-f]?$/ }

# The reader takes a hex-looking source word right after the code bytes as one
# more byte; a listing that would be misread is refused.
function check(count, text,    w) {
    if (count >= 4) return
    split(text, w, /[ \t]+/)
    first = w[1] != "" ? w[1] : w[2]
    if (hexword(first)) {
        printf "line %d: \"%s\" right after the code bytes would be read as a byte\n", FNR, first > "/dev/stderr"
        failed = 1
    }
}

function byteslist(hex, first, count,    k, out) {
    out = ""
    for (k = 0; k < count; k++) out = out (k ? " " : "") substr(hex, 2 * (first + k) + 1, 2)
    return out
}

# First file: the trace. "AAAA:BYTES<tab>TEXT" opens a statement; "AAAA:BYTES"
# alone continues the one before.
FNR == NR {
    if (match($0, /^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]:[0-9A-F]+/)) {
        address = substr($0, 1, 4)
        bytes = substr($0, 6, RLENGTH - 5)
        if (index($0, "\t") > 0) {
            statements++
            stmtAddress[statements] = address
            stmtBytes[statements] = bytes
        } else {
            stmtBytes[statements] = stmtBytes[statements] bytes
        }
    }
    next
}

FNR == 1 {
    printf "z80model listing of %s (from pasmo)\r\n\r\n", FILENAME
    taken = 0
}

{
    code = $0
    sub(/;.*/, "", code)
    sub(/^[A-Za-z_][A-Za-z0-9_]*:/, "", code)
    gsub(/^[ \t]+|[ \t]+$/, "", code)
    split(tolower(code), word, /[ \t]+/)
    emits = code != "" && word[1] != "org" && word[1] != "end" && word[2] != "equ"
    line = sprintf("%04d", FNR)
    if (!emits) {
        address = taken < statements ? stmtAddress[taken + 1] : address
        check(0, $0)
        printf "%s   %s             %s\r\n", line, address, $0
        next
    }
    taken++
    address = stmtAddress[taken]
    hex = stmtBytes[taken]
    total = length(hex) / 2
    count = total < 4 ? total : 4
    check(count, $0)
    printf "%s   %s %-12s%s\r\n", line, address, byteslist(hex, 0, count), $0
    for (k = 4; k < total; k += 4) {
        count = total - k < 4 ? total - k : 4
        printf "%s+  %04X %s\r\n", line, ("0x" address) + k, byteslist(hex, k, count)
    }
}

END {
    if (taken != statements) {
        printf "%d statements in the trace, %d in the source\n", statements, taken > "/dev/stderr"
        failed = 1
    }
    exit failed
}
