; sum.asm - adds the eight bytes of a table into HL and stores the 16-bit sum
; at 'result' (0258h = 600 for the table below).
; Load sum.bin: a binary image always starts at 0000h and has no labels.

	org	0000h

start:	ld	sp,0FF00h
	ld	ix,table
	ld	b,8
	ld	hl,0
	ld	d,0
loop:	ld	e,(ix+0)
	add	hl,de
	inc	ix
	djnz	loop
	ld	(result),hl
	halt

table:	db	10, 20, 30, 40, 100, 120, 130, 150
result:	dw	0
