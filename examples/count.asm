; count.asm - counts B down from 5 and adds each count into A through a
; subroutine; the sum 15 (0Fh) ends up in A and in memory at 'total'.
; Load count.lst: the listing carries the code bytes and the labels.

	org	0000h

start:	ld	sp,0FF00h
	xor	a
	ld	b,5
again:	call	addb		; Alt-O steps over the call
	djnz	again
	ld	(total),a
	halt

addb:	add	a,b
	ret

total:	db	0
