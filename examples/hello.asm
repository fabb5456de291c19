; hello.asm - sends "Hello, Z80!" to output port 01h one character at a time
; and copies the text to 8000h, then halts.
; Load hello.hex (hello.sym beside it gives the labels).

	org	0000h

start:	ld	sp,0FF00h	; the stack well away from the program
	ld	hl,message
	ld	de,8000h
next:	ld	a,(hl)
	or	a		; the 0 byte ends the text
	jr	z,done
	out	(01h),a		; each character appears in port 01
	ld	(de),a
	inc	hl
	inc	de
	jr	next
done:	halt

message: db	"Hello, Z80!",0
