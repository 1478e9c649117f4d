; QVCALL.COM: the DOS side of quorvane --serve.
;
; The BBS's after-call batch file runs QVCALL in the BBS's working folder, where it would
; run quorvane itself. QVCALL asks the quorvane --serve that runs on the host for this
; folder to make the update of the call that has just ended, with what DOS holds at that
; moment: the drop file's bytes and the DOS date and time. It waits for the answer, shows
; the run's status screen as the run drew it, and ends with an errorlevel that says how it
; went.
;
;   QVCALL [/T:n] [/S:file] [/L:file]
;     /T:n     waits at most n seconds for the answer (1 to 3600; 90 when not given)
;     /S:file  also writes the 4000 bytes of the screen shown to file
;     /L:file  appends one line to file: the DOS date and time, the errorlevel and what
;              it means
;   Any other argument is ignored (a BBS may pass its node number, as to the program).
;   Errorlevel: 0 the update was made or had nothing to do; 1 the run failed (its reason
;   on row 20 and in the server's log); 2 a bad /T, /S or /L; 3 no answer in time; 4 a file
;   of the call could not be written, or the answer was damaged.
;
; The files of the call lie in the current folder and are named after a number of the
; call, seven hexadecimal digits nnnnnnn (README.md, "How the two halves meet", and
; src/serve/dos_bridge.h on the host side say the same):
;   Qnnnnnnn.NUM  a folder: the number taken. DOS's "make directory" is done by the host
;                 in one step, so of two DOSBoxes that pick one number only one gets it;
;                 the other takes the next number. (Creating a new file is no such step
;                 between two DOSBoxes on one host folder.)
;   Qnnnnnnn.RQT  the request while QVCALL writes it
;   Qnnnnnnn.REQ  the request, REQUEST_HEADER_SIZE bytes and the drop file's: "QVCALL
;                 nnnnnnn" CR LF, the heartbeat, the DOS date (year, month, day) and time
;                 (hour, minute, second, hundredths) as INT 21h 2Ah and 2Ch give them, the
;                 drop file's state and DOS's error code, its length, its bytes. QVCALL
;                 rewrites the heartbeat about twice a second while it waits: a request
;                 whose heartbeat stands still is one whose QVCALL is gone, and the server
;                 makes no run for it.
;   Qnnnnnnn.RUN  the server's copy of the request while it serves the call
;   Qnnnnnnn.ANS  the answer, 4017 bytes: "QVCALL nnnnnnn", the result (0 or 1), the
;                 cursor's row (1-25) and column (1-80), then the 80x25 cells row by row as
;                 text-mode video memory holds them (the CP437 byte, then the attribute)
; Once it has read the answer QVCALL removes its request, the answer and the number's
; folder, in that order; when no answer came in time, its request and the folder: after a
; call the folder holds no file of the bridge.
;
; DOSBox keeps its own listing of a mounted folder and sees a file the host made only
; after it has read the folder again; under DOSBox (Z:\RESCAN.COM exists) QVCALL runs
; RESCAN between its looks for the answer and once more after it, so that the BBS sees the
; new bulletins too. While it waits it gives its time back (INT 2Fh AX=1680h, else INT 28h
; and HLT until the next timer tick).
;
; Build: nasm -f bin -o QVCALL.COM QVCALL.ASM

        cpu     8086
        org     100h

; The exchange with the server (held equal to src/serve/dos_bridge.h by a test).
REQUEST_HEADER_SIZE equ 32
HEARTBEAT_AT    equ 16
DATE_AT         equ 18
TIME_AT         equ 22
DROP_STATE_AT   equ 26
DROP_ERROR_AT   equ 27
DROP_LENGTH_AT  equ 28
DROP_BYTES      equ 0
DROP_NONE       equ 1
DROP_UNREADABLE equ 2
HEARTBEAT_TICKS equ 9
DEFAULT_LIMIT   equ 90
ANSWER_HEADER_SIZE equ 17
CELLS_SIZE      equ 4000
RESULT_FAILED   equ 1

ANSWER_SIZE     equ ANSWER_HEADER_SIZE + CELLS_SIZE
LARGEST_LIMIT   equ 3600
NAME_ROOM       equ 64
NUMBER_TRIES    equ 64
LOOK_WAIT       equ 5000                ; microseconds between two looks for the answer
SHORT_WAIT_TICKS equ 18                 ; ... for the first second of the wait
COPY_CHUNK      equ CELLS_SIZE
DOS_FILE_NOT_FOUND equ 2
; The BIOS tick count goes back to 0 at midnight, after 1800B0h ticks.
DAY_TICKS_LOW   equ 00B0h
DAY_TICKS_HIGH  equ 0018h

EXIT_FAILED       equ 1
EXIT_BAD_ARGUMENT equ 2
EXIT_NO_ANSWER    equ 3
EXIT_FILE_TROUBLE equ 4

; ---- start ---------------------------------------------------------------------------

start:
        cld
        ; The memory past the file's bytes starts at 0 (the stack in it too).
        mov     di, bss_start
        mov     cx, image_end
        sub     cx, di
        xor     al, al
        rep     stosb
        mov     sp, stack_top
        ; Keep only this program's memory, so that RESCAN can be started.
        mov     bx, image_end
        add     bx, 15
        mov     cl, 4
        shr     bx, cl
        mov     ah, 4Ah
        int     21h

        ; The moment the call ended, as DOS tells it, before anything else.
        mov     ah, 2Ah
        int     21h
        mov     [request_header + DATE_AT], cx
        mov     [request_header + DATE_AT + 2], dh
        mov     [request_header + DATE_AT + 3], dl
        mov     ah, 2Ch
        int     21h
        mov     [request_header + TIME_AT], ch
        mov     [request_header + TIME_AT + 1], cl
        mov     [request_header + TIME_AT + 2], dh
        mov     [request_header + TIME_AT + 3], dl

        call    parse_arguments
        jnc     .arguments_taken
        mov     dx, bad_argument_text
        call    print
        mov     dx, usage_text
        call    print
        mov     al, EXIT_BAD_ARGUMENT
        jmp     exit

.arguments_taken:
        cmp     byte [help_asked], 0
        je      .limit_ticks
        mov     dx, usage_text
        call    print
        mov     al, 0
        jmp     exit_unlogged

        ; The limit in ticks of 1/18.2 s: (n * 182 + 9) / 10, at most 65520.
.limit_ticks:
        mov     ax, [limit]
        mov     cx, 182
        mul     cx
        add     ax, 9
        adc     dx, 0
        mov     cx, 10
        div     cx
        mov     [limit_ticks], ax

        ; Under DOSBox its RESCAN exists.
        mov     ax, 4300h
        mov     dx, rescan_path
        int     21h
        jc      .number
        mov     byte [under_dosbox], 1

.number:
        call    take_number
        jnc     .clear_old
        mov     dx, number_failed_text
        call    print
        mov     al, EXIT_FILE_TROUBLE
        jmp     exit

        ; Files of an earlier call that had this number are never taken for this one.
.clear_old:
        mov     dx, answer_name
        mov     ah, 41h
        int     21h
        mov     dx, request_name
        mov     ah, 41h
        int     21h

        call    write_request
        jnc     .wait
        call    remove_number
        mov     dx, request_failed_text
        call    print
        mov     dx, request_name
        call    print
        mov     dx, request_failed_end
        call    print
        mov     al, EXIT_FILE_TROUBLE
        jmp     exit

        ; ---- the wait for the answer, with the heartbeat ----
.wait:
        call    read_ticks
        mov     [start_low], ax
        mov     [start_high], dx
        mov     [beat_low], ax
.look:
        cmp     byte [under_dosbox], 0
        je      .open
        call    rescan
.open:
        mov     ax, 3D00h
        mov     dx, answer_name
        int     21h
        jnc     got_answer
        call    elapsed_ticks
        or      dx, dx
        jnz     no_answer
        cmp     ax, [limit_ticks]
        jae     no_answer
        call    read_ticks
        sub     ax, [beat_low]
        cmp     ax, HEARTBEAT_TICKS
        jb      .idle
        call    heartbeat
.idle:
        ; Short waits for the first second, when most answers come; a tick's after that,
        ; so that a long wait (another node's run) costs DOSBox little.
        mov     byte [short_wait], 0
        call    elapsed_ticks
        or      dx, dx
        jnz     .give
        cmp     ax, SHORT_WAIT_TICKS
        jae     .give
        mov     byte [short_wait], 1
.give:
        call    give_time_back
        jmp     .look

; ---- no answer in time: the request goes, one line says so ---------------------------

no_answer:
        mov     dx, request_name
        mov     ah, 41h
        int     21h
        call    remove_number
        mov     dx, no_answer_text
        call    print
        mov     ax, [limit]
        call    print_number
        mov     dx, no_answer_end
        call    print
        mov     al, EXIT_NO_ANSWER
        jmp     exit

; ---- the answer: read whole, removed, checked, shown ---------------------------------

got_answer:
        mov     bx, ax
        mov     word [answer_length], 0
        mov     ah, 3Fh
        mov     cx, ANSWER_SIZE + 1     ; one byte more: a longer file is no answer
        mov     dx, answer
        int     21h
        jc      .close
        mov     [answer_length], ax
.close:
        mov     ah, 3Eh
        int     21h
        ; The request first: the server never sees it without its answer.
        mov     dx, request_name
        mov     ah, 41h
        int     21h
        mov     dx, answer_name
        mov     ah, 41h
        int     21h
        call    remove_number
        cmp     byte [under_dosbox], 0
        je      .check
        call    rescan                  ; the BBS sees the files the run made

.check:
        cmp     word [answer_length], ANSWER_SIZE
        jne     damaged
        mov     si, answer
        mov     di, request_header      ; "QVCALL " and this call's number
        mov     cx, 14
        repe    cmpsb
        jne     damaged
        cmp     byte [answer + 14], RESULT_FAILED
        ja      damaged
        mov     al, [answer + 15]
        cmp     al, 1
        jb      damaged
        cmp     al, 25
        ja      damaged
        mov     al, [answer + 16]
        cmp     al, 1
        jb      damaged
        cmp     al, 80
        ja      damaged

        call    show_screen
        cmp     byte [save_given], 0
        je      .done
        call    save_screen
        jnc     .done
        mov     dx, save_failed_text
        call    print
        mov     dx, save_name
        call    print
        mov     dx, line_end
        call    print
        mov     al, EXIT_FILE_TROUBLE
        jmp     exit
.done:
        mov     al, [answer + 14]       ; 0 done, 1 failed: the errorlevel
        jmp     exit

damaged:
        mov     dx, damaged_text
        call    print
        mov     dx, answer_name
        call    print
        mov     dx, damaged_end
        call    print
        mov     al, EXIT_FILE_TROUBLE

; Ends with errorlevel AL, after the /L line when one is asked for.
exit:
        cmp     byte [log_given], 0
        je      exit_unlogged
        push    ax
        call    write_log_line
        pop     ax
exit_unlogged:
        mov     ah, 4Ch
        int     21h

; ---- the arguments -------------------------------------------------------------------

; Reads the command tail: /T:n, /S:file, /L:file and /? are taken, anything else is passed
; over. CF set on a bad /T, /S or /L (or one given twice).
parse_arguments:
        mov     si, 81h
        mov     bl, [80h]
        xor     bh, bh
        add     bx, si
        mov     [tail_end], bx
.next:
        call    skip_blanks
        cmp     si, [tail_end]
        jae     .done
        cmp     byte [si], '/'
        jne     .other
        inc     si
        cmp     si, [tail_end]
        jae     .done
        mov     al, [si]
        cmp     al, '?'
        je      .help
        and     al, 0DFh                ; upper case
        cmp     al, 'T'
        je      .limit
        cmp     al, 'S'
        je      .save
        cmp     al, 'L'
        je      .log
.other:
        call    skip_token
        jmp     .next
.bad:
        stc
        ret
.done:
        cmp     byte [limit_given], 0
        jne     .limit_set
        mov     word [limit], DEFAULT_LIMIT
.limit_set:
        clc
        ret

.help:
        inc     si
        call    at_token_end
        jnc     .other
        mov     byte [help_asked], 1
        jmp     .next

        ; /T:n, n from 1 to 3600
.limit:
        inc     si
        cmp     byte [limit_given], 0
        jne     .bad
        mov     byte [limit_given], 1
        call    take_colon
        jc      .bad
        xor     bx, bx                  ; the value
        xor     cx, cx                  ; its digits
.digit:
        call    at_token_end
        jc      .digits_done
        mov     al, [si]
        sub     al, '0'
        jb      .bad
        cmp     al, 9
        ja      .bad
        cmp     bx, LARGEST_LIMIT / 10  ; keeps the value at 3609 or less
        ja      .bad
        mov     ah, 0
        push    ax
        mov     ax, bx
        mov     dx, 10
        mul     dx
        pop     bx
        add     bx, ax
        inc     cx
        inc     si
        jmp     .digit
.digits_done:
        jcxz    .bad
        or      bx, bx
        jz      .bad
        cmp     bx, LARGEST_LIMIT
        ja      .bad
        mov     [limit], bx
        jmp     .next

        ; /S:file
.save:
        inc     si
        cmp     byte [save_given], 0
        jne     .bad
        mov     byte [save_given], 1
        mov     di, save_name
        call    take_name
        jc      .bad
        jmp     .next

        ; /L:file
.log:
        inc     si
        cmp     byte [log_given], 0
        jne     .bad
        mov     di, log_name
        call    take_name
        jc      .bad
        mov     byte [log_given], 1
        jmp     .next

; Takes ":name" at SI into DI (at most NAME_ROOM bytes, then a NUL). CF set when it is
; not there, empty or too long.
take_name:
        call    take_colon
        jc      .bad
        xor     cx, cx
.byte:
        call    at_token_end
        jc      .name_done
        cmp     cx, NAME_ROOM
        jae     .bad
        mov     al, [si]
        mov     [di], al
        inc     di
        inc     si
        inc     cx
        jmp     .byte
.name_done:
        jcxz    .bad
        mov     byte [di], 0
        clc
        ret
.bad:
        stc
        ret

; SI past the token it is in.
skip_token:
        call    at_token_end
        jc      .done
        inc     si
        jmp     skip_token
.done:
        ret

; SI past blanks (spaces, tabs), at most to the tail's end.
skip_blanks:
        cmp     si, [tail_end]
        jae     .done
        cmp     byte [si], ' '
        je      .skip
        cmp     byte [si], 9
        jne     .done
.skip:
        inc     si
        jmp     skip_blanks
.done:
        ret

; CF set when SI is at the end of the tail or at a blank.
at_token_end:
        cmp     si, [tail_end]
        jae     .end
        cmp     byte [si], ' '
        je      .end
        cmp     byte [si], 9
        je      .end
        clc
        ret
.end:
        stc
        ret

; Takes the ":" of an option; CF set when it is not there.
take_colon:
        cmp     si, [tail_end]
        jae     .missing
        cmp     byte [si], ':'
        jne     .missing
        inc     si
        clc
        ret
.missing:
        stc
        ret

; ---- the number of this call ---------------------------------------------------------

; Picks a number from the BIOS tick count (21 bits: a day has fewer than 2^21 ticks) and
; the high 7 bits of the timer's counter, and takes it by making its folder Qnnnnnnn.NUM;
; when that folder is there already (another call has the number) the next number is
; tried. CF set when no number could be taken.
take_number:
        cli
        call    read_ticks_now
        mov     bx, ax
        mov     al, 0                   ; latch channel 0
        out     43h, al
        in      al, 40h
        in      al, 40h                 ; its high byte
        sti
        xchg    ax, bx                  ; DX:AX the ticks, BL the counter's high byte
        mov     cx, 7
.shift:
        shl     ax, 1
        rcl     dx, 1
        loop    .shift
        shr     bl, 1
        or      al, bl
        and     dx, 0FFFh               ; 28 bits
        mov     [number_low], ax
        mov     [number_high], dx
        mov     word [tries], NUMBER_TRIES
.try:
        call    put_names
        mov     ah, 39h
        mov     dx, number_name
        int     21h
        jnc     .taken
        add     word [number_low], 1
        adc     word [number_high], 0
        and     word [number_high], 0FFFh
        dec     word [tries]
        jnz     .try
        stc
        ret
.taken:
        clc
        ret

; Removes the number's folder: the number is free again.
remove_number:
        mov     ah, 3Ah
        mov     dx, number_name
        int     21h
        ret

; The seven digits of the number into every name and into the request's line.
put_names:
        mov     di, number_text
        mov     bx, [number_high]
        mov     cl, 8
        call    hex_digit               ; bits 27-24
        mov     cl, 4
        call    hex_digit
        mov     cl, 0
        call    hex_digit
        mov     bx, [number_low]
        mov     cl, 12
        call    hex_digit
        mov     cl, 8
        call    hex_digit
        mov     cl, 4
        call    hex_digit
        mov     cl, 0
        call    hex_digit
        mov     di, request_header + 7
        call    put_digits
        mov     di, request_name + 1
        call    put_digits
        mov     di, writing_name + 1
        call    put_digits
        mov     di, answer_name + 1
        call    put_digits
        mov     di, number_name + 1
        call    put_digits
        ret

; Stores at DI (and advances it) the digit of BX's four bits from bit CL up.
hex_digit:
        push    bx
        shr     bx, cl
        and     bx, 0Fh
        mov     bl, [hex_digits + bx]
        mov     [di], bl
        inc     di
        pop     bx
        ret

; Copies the 7 digits of the number to DI.
put_digits:
        mov     si, number_text
        mov     cx, 7
        rep     movsb
        ret

; ---- the request ---------------------------------------------------------------------

; Writes Qnnnnnnn.RQT, the header and the drop file's bytes, and renames it
; Qnnnnnnn.REQ, so the server only ever sees a whole request. CF set when that failed;
; nothing is left then.
write_request:
        ; The drop file: its state, and the file open (BX) when it is there.
        mov     byte [request_header + DROP_STATE_AT], DROP_BYTES
        mov     word [drop_handle], 0FFFFh
        mov     ax, 3D00h
        mov     dx, drop_name
        int     21h
        jnc     .drop_open
        mov     byte [request_header + DROP_STATE_AT], DROP_NONE
        cmp     ax, DOS_FILE_NOT_FOUND
        je      .create
        mov     byte [request_header + DROP_STATE_AT], DROP_UNREADABLE
        mov     [request_header + DROP_ERROR_AT], al
        jmp     .create
.drop_open:
        mov     [drop_handle], ax
.create:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, writing_name
        int     21h
        jc      .failed
        mov     [request_handle], ax
        mov     bx, ax
        mov     ah, 40h
        mov     cx, REQUEST_HEADER_SIZE
        mov     dx, request_header
        int     21h
        jc      .close_and_remove
        cmp     ax, REQUEST_HEADER_SIZE
        jne     .close_and_remove
        cmp     word [drop_handle], 0FFFFh
        je      .close
        ; The drop file's bytes whole, a chunk at a time, counted.
.copy:
        mov     bx, [drop_handle]
        mov     ah, 3Fh
        mov     cx, COPY_CHUNK
        mov     dx, shown
        int     21h
        jc      .unreadable
        or      ax, ax
        jz      .length
        mov     cx, ax
        add     [drop_length], ax
        adc     word [drop_length + 2], 0
        mov     bx, [request_handle]
        mov     ah, 40h
        mov     dx, shown
        push    cx
        int     21h
        pop     cx
        jc      .close_and_remove
        cmp     ax, cx
        jne     .close_and_remove
        jmp     .copy
        ; A read that failed half-way: the file is one DOS cannot read.
.unreadable:
        mov     byte [request_header + DROP_STATE_AT], DROP_UNREADABLE
        mov     [request_header + DROP_ERROR_AT], al
        mov     word [drop_length], 0
        mov     word [drop_length + 2], 0
        mov     bx, [request_handle]    ; back to the header's end, the copy cut off
        mov     ax, 4200h
        xor     cx, cx
        mov     dx, REQUEST_HEADER_SIZE
        int     21h
        jc      .close_and_remove
        mov     ah, 40h
        xor     cx, cx                  ; a write of 0 bytes cuts the file here
        int     21h
        jc      .close_and_remove
        ; The header again, with the state and the length.
.length:
        mov     ax, [drop_length]
        mov     [request_header + DROP_LENGTH_AT], ax
        mov     ax, [drop_length + 2]
        mov     [request_header + DROP_LENGTH_AT + 2], ax
        mov     bx, [request_handle]
        mov     ax, 4200h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .close_and_remove
        mov     ah, 40h
        mov     cx, REQUEST_HEADER_SIZE
        mov     dx, request_header
        int     21h
        jc      .close_and_remove
        cmp     ax, REQUEST_HEADER_SIZE
        jne     .close_and_remove
.close:
        call    close_drop
        mov     bx, [request_handle]
        mov     ah, 3Eh
        int     21h
        jc      .remove
        mov     ah, 56h
        mov     dx, writing_name
        mov     di, request_name        ; ES = DS
        int     21h
        jc      .remove
        clc
        ret
.close_and_remove:
        mov     bx, [request_handle]
        mov     ah, 3Eh
        int     21h
.remove:
        mov     ah, 41h
        mov     dx, writing_name
        int     21h
.failed:
        call    close_drop
        stc
        ret

close_drop:
        mov     bx, [drop_handle]
        cmp     bx, 0FFFFh
        je      .done
        mov     ah, 3Eh
        int     21h
        mov     word [drop_handle], 0FFFFh
.done:
        ret

; Rewrites the request's heartbeat with the next value. Nothing is said when it cannot be
; done (the request may be gone): the wait goes on.
heartbeat:
        call    read_ticks
        mov     [beat_low], ax
        inc     word [beats]
        mov     ax, 3D01h
        mov     dx, request_name
        int     21h
        jc      .done
        mov     bx, ax
        mov     ax, 4200h
        xor     cx, cx
        mov     dx, HEARTBEAT_AT
        int     21h
        jc      .close
        mov     ah, 40h
        mov     cx, 2
        mov     dx, beats
        int     21h
.close:
        mov     ah, 3Eh
        int     21h
.done:
        ret

; ---- the /L line ---------------------------------------------------------------------

; Appends to the /L file "YYYY-MM-DD HH:MM:SS errorlevel N: meaning" CR LF, the date and
; time as DOS gives them now, N in AL. A file that cannot be written is said so on the
; screen; the errorlevel stays.
write_log_line:
        mov     [log_level], al
        mov     di, log_line
        mov     ah, 2Ah
        int     21h
        push    dx
        mov     ax, cx
        mov     cx, 100
        xor     dx, dx
        div     cx                      ; AX the century, DX the year in it
        push    dx
        call    two_digits
        pop     ax
        call    two_digits
        pop     dx
        mov     al, '-'
        stosb
        mov     al, dh
        call    two_digits
        mov     al, '-'
        stosb
        mov     al, dl
        call    two_digits
        mov     al, ' '
        stosb
        mov     ah, 2Ch
        int     21h
        push    dx
        mov     al, ch
        call    two_digits
        mov     al, ':'
        stosb
        mov     al, cl
        call    two_digits
        mov     al, ':'
        stosb
        pop     dx
        mov     al, dh
        call    two_digits
        mov     si, log_errorlevel_text
        call    copy_text
        mov     al, [log_level]
        add     al, '0'
        stosb
        mov     al, ':'
        stosb
        mov     al, ' '
        stosb
        mov     bl, [log_level]
        xor     bh, bh
        shl     bx, 1
        mov     si, [meanings + bx]
        call    copy_text
        mov     al, 13
        stosb
        mov     al, 10
        stosb
        mov     [log_end], di

        mov     ax, 3D01h
        mov     dx, log_name
        int     21h
        jnc     .opened
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, log_name
        int     21h
        jc      .failed
.opened:
        mov     bx, ax
        mov     ax, 4202h
        xor     cx, cx
        xor     dx, dx
        int     21h
        jc      .close_failed
        mov     ah, 40h
        mov     cx, [log_end]
        sub     cx, log_line
        mov     dx, log_line
        push    cx
        int     21h
        pop     cx
        jc      .close_failed
        cmp     ax, cx
        jne     .close_failed
        mov     ah, 3Eh
        int     21h
        jc      .failed
        ret
.close_failed:
        mov     ah, 3Eh
        int     21h
.failed:
        mov     dx, log_failed_text
        call    print
        mov     dx, log_name
        call    print
        mov     dx, line_end
        call    print
        ret

; Stores AL (0-99) as two decimal digits at DI.
two_digits:
        xor     ah, ah
        push    bx
        mov     bl, 10
        div     bl
        add     ax, 3030h
        stosw                           ; AL the tens, AH the ones
        pop     bx
        ret

; Copies the text at SI, up to its NUL, to DI.
copy_text:
        lodsb
        or      al, al
        jz      .done
        stosb
        jmp     copy_text
.done:
        ret

; ---- time ----------------------------------------------------------------------------

; DX:AX the BIOS tick count.
read_ticks:
        cli
        call    read_ticks_now
        sti
        ret

; The same with interrupts already off.
read_ticks_now:
        push    es
        xor     ax, ax
        mov     es, ax
        mov     ax, [es:046Ch]
        mov     dx, [es:046Eh]
        pop     es
        ret

; DX:AX the ticks since the request was written, over midnight too.
elapsed_ticks:
        call    read_ticks
        sub     ax, [start_low]
        sbb     dx, [start_high]
        jnc     .done
        add     ax, DAY_TICKS_LOW
        adc     dx, DAY_TICKS_HIGH
.done:
        ret

; Gives the rest of this time slice to whoever runs DOS: a multitasker (INT 2Fh AX=1680h
; answers AL=0); else the BIOS's wait of LOOK_WAIT microseconds (INT 15h AH=86h, on an AT
; and in DOSBox, which idles meanwhile) when [short_wait] asks for it, so that an answer is
; seen a few milliseconds after it came; else DOS's idle call and a halt until the next interrupt (the timer's tick, a
; 55 ms at the latest).
give_time_back:
        mov     ax, 1680h
        int     2Fh
        or      al, al
        jz      .done
        cmp     byte [short_wait], 0
        je      .halt
        mov     ah, 86h
        xor     cx, cx
        mov     dx, LOOK_WAIT
        int     15h
        jnc     .done
.halt:
        int     28h
        sti
        hlt
.done:
        ret

; ---- DOSBox's RESCAN -----------------------------------------------------------------

; Runs Z:\RESCAN.COM with its standard output on NUL (it says "Drive cache cleared.").
; Nothing is run when the output cannot be put aside.
rescan:
        mov     ah, 45h
        mov     bx, 1
        int     21h
        jc      .done
        mov     [saved_output], ax
        mov     ax, 3D01h
        mov     dx, nul_name
        int     21h
        jc      .put_back
        mov     bx, ax
        mov     cx, 1
        mov     ah, 46h
        int     21h
        pushf
        mov     ah, 3Eh
        int     21h
        popf
        jc      .put_back
        call    run_rescan
.put_back:
        mov     bx, [saved_output]
        mov     cx, 1
        mov     ah, 46h
        int     21h
        mov     bx, [saved_output]
        mov     ah, 3Eh
        int     21h
.done:
        ret

run_rescan:
        mov     [exec_block + 4], cs
        mov     [exec_block + 8], cs
        mov     [exec_block + 12], cs
        mov     [saved_sp], sp
        mov     ax, 4B00h
        mov     dx, rescan_path
        mov     bx, exec_block
        int     21h
        ; DOS may have changed every register but CS and IP.
        cli
        mov     ax, cs
        mov     ss, ax
        mov     sp, [cs:saved_sp]
        sti
        mov     ds, ax
        mov     es, ax
        cld
        ret

; ---- the screen ----------------------------------------------------------------------

; Writes the answer's cells to the text screen, then puts the cursor where the run left
; it. In 80x25 colour text mode on page 0 the cells go straight into video memory; in any
; other mode through the BIOS, cell by cell.
show_screen:
        mov     ah, 0Fh
        int     10h
        mov     [video_page], bh
        mov     [video_columns], ah
        mov     byte [direct_video], 0
        cmp     ah, 80
        jne     .bios
        or      bh, bh
        jnz     .bios
        cmp     al, 3
        je      .rows
        cmp     al, 2
        jne     .bios
.rows:
        ; Rows less one at 0040:0084 (EGA and later; 0 on older adapters, all of 25 rows).
        push    es
        xor     dx, dx
        mov     es, dx
        mov     dl, [es:0484h]
        pop     es
        or      dl, dl
        jz      .direct
        cmp     dl, 24
        jne     .bios
.direct:
        mov     byte [direct_video], 1
        push    es
        mov     ax, 0B800h
        mov     es, ax
        xor     di, di
        mov     si, answer + ANSWER_HEADER_SIZE
        mov     cx, CELLS_SIZE / 2
        rep     movsw
        pop     es
        jmp     set_cursor
.bios:
        mov     si, answer + ANSWER_HEADER_SIZE
        xor     dx, dx                  ; DH row, DL column, from 0
.cell:
        cmp     dl, [video_columns]
        jae     .next
        mov     ah, 02h
        mov     bh, [video_page]
        push    si
        push    dx
        int     10h
        pop     dx
        pop     si
        mov     al, [si]
        mov     bl, [si + 1]
        mov     bh, [video_page]
        mov     cx, 1
        mov     ah, 09h
        push    si
        push    dx
        int     10h
        pop     dx
        pop     si
.next:
        add     si, 2
        inc     dl
        cmp     dl, 80
        jb      .cell
        xor     dl, dl
        inc     dh
        cmp     dh, 25
        jb      .cell
        ; falls through

set_cursor:
        mov     dh, [answer + 15]
        dec     dh
        mov     dl, [answer + 16]
        dec     dl
        mov     bh, [video_page]
        mov     ah, 02h
        int     10h
        ret

; Writes the 4000 bytes now on the screen (read back from video memory, or from the BIOS
; cell by cell) to the /S file. CF set when it could not be written.
save_screen:
        mov     di, shown
        cmp     byte [direct_video], 0
        je      .bios
        push    ds
        mov     ax, 0B800h
        mov     ds, ax
        xor     si, si
        mov     cx, CELLS_SIZE / 2
        rep     movsw
        pop     ds
        jmp     .write
.bios:
        xor     dx, dx
.cell:
        mov     ah, 02h
        mov     bh, [video_page]
        push    di
        push    dx
        int     10h
        pop     dx
        push    dx
        mov     bh, [video_page]
        mov     ah, 08h
        int     10h
        pop     dx
        pop     di
        mov     [di], ax                ; AL the byte, AH the attribute
        add     di, 2
        inc     dl
        cmp     dl, 80
        jb      .cell
        xor     dl, dl
        inc     dh
        cmp     dh, 25
        jb      .cell
        call    set_cursor
.write:
        mov     ah, 3Ch
        xor     cx, cx
        mov     dx, save_name
        int     21h
        jc      .failed
        mov     bx, ax
        mov     ah, 40h
        mov     cx, CELLS_SIZE
        mov     dx, shown
        int     21h
        jc      .close_failed
        cmp     ax, CELLS_SIZE
        jne     .close_failed
        mov     ah, 3Eh
        int     21h
        jc      .failed
        clc
        ret
.close_failed:
        mov     ah, 3Eh
        int     21h
.failed:
        stc
        ret

; ---- output --------------------------------------------------------------------------

; Writes the text at DX, up to its NUL, to standard output.
print:
        mov     si, dx
        xor     cx, cx
.length:
        cmp     byte [si], 0
        je      .write
        inc     si
        inc     cx
        jmp     .length
.write:
        jcxz    .done
        mov     bx, 1
        mov     ah, 40h
        int     21h
.done:
        ret

; Writes AX in decimal.
print_number:
        mov     di, number_end
        mov     byte [di], 0
        mov     bx, 10
.digit:
        xor     dx, dx
        div     bx
        add     dl, '0'
        dec     di
        mov     [di], dl
        or      ax, ax
        jnz     .digit
        mov     dx, di
        jmp     print

; ---- data ----------------------------------------------------------------------------

hex_digits      db '0123456789ABCDEF'
rescan_path     db 'Z:\RESCAN.COM', 0
nul_name        db 'NUL', 0
drop_name       db 'TRIBBS.SYS', 0
number_name     db 'Q0000000.NUM', 0
request_name    db 'Q0000000.REQ', 0
writing_name    db 'Q0000000.RQT', 0
answer_name     db 'Q0000000.ANS', 0
; The request's header: its line, then the fields filled in at the start.
request_header  db 'QVCALL 0000000', 13, 10
                times REQUEST_HEADER_SIZE - 16 db 0

; RESCAN's command tail: /A, all drives, where the DOSBox knows it (0.74 takes the
; current drive and passes over the argument).
rescan_tail     db 3, ' /A', 13
blank_fcb       db 0, '           ', 0, 0, 0, 0
exec_block      dw 0                    ; the environment: this program's
                dw rescan_tail, 0
                dw blank_fcb, 0
                dw blank_fcb, 0

; What each errorlevel means, for the /L line.
meanings        dw meaning_0, meaning_1, meaning_2, meaning_3, meaning_4
meaning_0       db 'the update was made, or had nothing to do', 0
meaning_1       db 'the update failed (row 20 and the server', 39, 's log say why)', 0
meaning_2       db 'a bad argument', 0
meaning_3       db 'no answer from quorvane --serve in time', 0
meaning_4       db 'a file of the call could not be written, or the answer was damaged', 0
log_errorlevel_text db ' errorlevel ', 0

no_answer_text  db 'QVCALL: no answer from quorvane --serve in ', 0
no_answer_end   db ' s; is it running on the host for this folder?'
line_end        db 13, 10, 0
request_failed_text db 'QVCALL: cannot write the request ', 0
request_failed_end  db ' in this folder', 13, 10, 0
number_failed_text  db 'QVCALL: cannot take a number for the call in this folder', 13, 10, 0
damaged_text    db 'QVCALL: the answer ', 0
damaged_end     db ' from quorvane --serve is damaged', 13, 10, 0
save_failed_text db 'QVCALL: cannot write the screen to ', 0
log_failed_text db 'QVCALL: cannot write the log line to ', 0
bad_argument_text db 'QVCALL: bad argument', 13, 10, 0
usage_text:
        db 'Usage: QVCALL [/T:n] [/S:file] [/L:file]', 13, 10
        db 'Makes the bulletins after a call through quorvane --serve on the host and', 13, 10
        db 'shows its status screen; run it in the BBS', 39, 's folder, where Tribbs.sys is.', 13, 10
        db '  /T:n     waits at most n seconds for the answer (1 to 3600, else 90)', 13, 10
        db '  /S:file  also writes the 4000 bytes of the screen shown to file', 13, 10
        db '  /L:file  appends a line to file: the date and time, the errorlevel, its meaning', 13, 10
        db 'Other arguments are passed over.', 13, 10
        db 'Errorlevel: 0 the update was made or had nothing to do; 1 it failed; 2 a bad', 13, 10
        db 'argument; 3 no answer in time; 4 a file of the call could not be written, or', 13, 10
        db 'the answer was damaged.', 13, 10, 0

; ---- memory that needs no bytes in the file ------------------------------------------

        section .bss

bss_start:
limit           resw 1
limit_ticks     resw 1
limit_given     resb 1
save_given      resb 1
log_given       resb 1
help_asked      resb 1
under_dosbox    resb 1
direct_video    resb 1
video_page      resb 1
video_columns   resb 1
log_level       resb 1
short_wait      resb 1
tail_end        resw 1
start_low       resw 1
start_high      resw 1
beat_low        resw 1
beats           resw 1
number_low      resw 1
number_high     resw 1
tries           resw 1
drop_handle     resw 1
request_handle  resw 1
drop_length     resw 2
saved_output    resw 1
saved_sp        resw 1
answer_length   resw 1
log_end         resw 1
number_text     resb 7
number_digits   resb 6
number_end      resb 1
save_name       resb NAME_ROOM + 1
log_name        resb NAME_ROOM + 1
log_line        resb 160
answer          resb ANSWER_SIZE + 1
shown           resb CELLS_SIZE
                resb 1024
stack_top:
image_end:
